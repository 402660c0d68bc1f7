#include "ftp/ftp_text.hpp"

#include "ftp/ftp_commands.hpp"
#include "ftp/ftp_placement.hpp"
#include "ftp/ftp_save_mode.hpp"
#include "runtime/command_error.hpp"
#include "runtime/deadline.hpp"
#include "text/entry_records.hpp"
#include "text/save_notice.hpp"
#include "text/text_codec.hpp"
#include "transfer/partial_claim.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <memory>

namespace velmar::ftp {

namespace {

CommandError marked(std::string_view code, std::string_view path, const std::exception& error) {
  return CommandError(marked_error(code, fmt::format("{} : {}", path, error.what())));
}

asio::awaitable<void> binary_mode(FtpSession& session) {
  try {
    co_await session.command("TYPE", std::string_view("I"), Codes{200});
  } catch (const FtpError& error) {
    throw CommandError(fmt::format("Mode binaire refusé : {}", error.what()));
  }
}

// What a failed save leaves of its temporary file, when the connection still lets us say so.
asio::awaitable<void> remove_quietly(FtpSession& session, const std::string& path) {
  try {
    co_await session.command("DELE", std::string_view(path), Codes{250, 200});
  } catch (const FtpError&) {
    // Never created, or the connection is gone: nothing more to do here.
  }
}

// Reads and drops what the server still sends; true when its data ended.
asio::awaitable<bool> drain(FtpSession& session, DataConnection& data) {
  std::array<char, 1024> piece{};
  for (;;) {
    if (co_await session.read_data(data, piece) == 0) co_return true;
  }
}

}  // namespace

asio::awaitable<Json> ftp_read_text(FtpPool& pool, std::string connection_id, std::string path,
                                    std::uint64_t max_bytes) {
  check_ftp_argument("Chemin", path);
  auto connection = co_await get_ftp_connection(pool, connection_id);
  const auto cap = static_cast<std::size_t>(std::min(max_bytes, kTextReadLimit));
  std::string bytes(cap, '\0');
  std::size_t filled = 0;
  {
    auto guard = co_await connection->control_lock().lock();
    FtpSession& session = connection->session();
    co_await binary_mode(session);
    DataHandle data;
    try {
      data = co_await session.open_data("RETR", path);
    } catch (const FtpError& error) {
      throw marked("read_dir", path, error);
    }
    bool ended = false;
    std::optional<std::string> read_error;
    try {
      filled = co_await session.fill_data(*data, bytes);
      ended = filled < cap;
    } catch (const FtpError& error) {
      read_error = error.what();
    }
    if (read_error) {
      session.abandon_data(std::move(data));
      throw CommandError(marked_error("read_dir", fmt::format("{} : {}", path, *read_error)));
    }
    bytes.resize(filled);
    try {
      if (!ended) {
        // The rest goes unread for a while, then we close: a file longer than the cap is no failure.
        auto draining = drain(session, *data);
        std::optional<bool> drained;
        try {
          drained = co_await runtime::with_deadline(std::move(draining), kTextDrainLimit);
        } catch (const FtpError&) {
          // A failed read ends the drain as well.
        }
        ended = drained.value_or(false);
      }
      if (ended) {
        co_await session.end_data(std::move(data));
      } else {
        // Our own early close: the server may well call the transfer cut, and the bytes we kept are whole.
        FtpReply closing = co_await session.stop_data(std::move(data));
        if (!Codes{226, 250}.has(closing.code) && !Codes{426, 450, 451}.has(closing.code)) {
          throw unexpected_reply(closing);
        }
      }
    } catch (const FtpError& error) {
      throw CommandError(fmt::format("Finalisation de {} impossible : {}", path, error.what()));
    }
  }
  co_return Json(text::decode_text(bytes));
}

asio::awaitable<Json> ftp_write_text(FtpPool& pool, std::string connection_id, std::string path, std::string content) {
  check_ftp_argument("Chemin", path);
  const std::string temporary = path + std::string(kSaveSuffix);
  // Two saves of one file at once would write one temporary file.
  transfer::PartialClaim claim(connection_id, temporary);
  auto connection = co_await get_ftp_connection(pool, connection_id);
  const std::string bytes = text::encode_text(content);
  auto guard = co_await connection->control_lock().lock();
  FtpSession& session = connection->session();
  co_await binary_mode(session);
  // The renamed file takes the server's mode for new files: the old one is given back after.
  const std::optional<std::uint32_t> mode = co_await listed_mode(session, path);
  // The new text goes beside the file and replaces it only once the server has it all: a save cut halfway leaves
  // the old file whole.
  DataHandle data;
  try {
    data = co_await session.open_data("STOR", temporary);
  } catch (const FtpError& error) {
    throw marked("write", path, error);
  }
  std::optional<std::string> failure;
  try {
    co_await session.write_data(*data, bytes);
  } catch (const FtpError& error) {
    failure = marked_error("write", fmt::format("{} : {}", path, error.what()));
  }
  if (failure) {
    session.abandon_data(std::move(data));
  } else {
    try {
      co_await session.end_data(std::move(data));
    } catch (const FtpError& error) {
      failure = fmt::format("Finalisation de {} impossible : {}", path, error.what());
    }
  }
  if (!failure) {
    try {
      co_await place_over(session, temporary, path);
    } catch (const PlacementError& error) {
      // Once the old file is gone the temporary file holds the only copy: it stays, and the message says where.
      if (error.target_removed) {
        throw CommandError(fmt::format("Finalisation de {} impossible : {} (le texte enregistré est dans {})", path,
                                       error.what(), temporary));
      }
      failure = fmt::format("Finalisation de {} impossible : {}", path, error.what());
    }
  }
  if (failure) {
    co_await remove_quietly(session, temporary);
    throw CommandError(*failure);
  }
  std::optional<std::string> mode_refused;
  if (mode) mode_refused = co_await give_mode_back(session, path, *mode);
  touch_ftp_connection(*connection);
  if (mode_refused) co_return text::save_notice_json(text::kModeNotKept, *mode_refused);
  co_return Json(nullptr);
}

asio::awaitable<Json> ftp_stat(FtpPool& pool, std::string connection_id, std::string path) {
  check_ftp_argument("Chemin", path);
  auto connection = co_await get_ftp_connection(pool, connection_id);
  text::EntryStat stat;
  {
    auto guard = co_await connection->control_lock().lock();
    FtpSession& session = connection->session();
    // A step that the server refuses only leaves its part unknown; one that could not ask (a broken control
    // connection, a reply that never came) fails the whole answer, which would otherwise say "not there".
    auto ask = [&session, &path](std::string_view word, std::optional<std::string_view> argument,
                                 Codes accepted) -> asio::awaitable<std::optional<FtpReply>> {
      try {
        co_return co_await session.command(word, argument, accepted);
      } catch (const FtpError& error) {
        if (session.broken()) throw CommandError(fmt::format("Examen de {} impossible : {}", path, error.what()));
        co_return std::nullopt;
      }
    };
    std::optional<std::uint64_t> size;
    if (auto reply = co_await ask("SIZE", path, Codes{213})) size = size_of_reply(*reply);
    if (auto reply = co_await ask("MDTM", path, Codes{213})) stat.mtime = mtime_of_reply(*reply);
    if (size) {
      stat.exists = true;
      stat.size = *size;
    } else {
      std::optional<std::string> before;
      if (auto reply = co_await ask("PWD", std::nullopt, Codes{257})) {
        try {
          before = quoted_path(*reply);
        } catch (const FtpError&) {
          // No folder to come back to.
        }
      }
      stat.isDir = (co_await ask("CWD", path, Codes{250, 200})).has_value();
      stat.exists = stat.isDir;
      if (stat.isDir && before) co_await ask("CWD", std::string_view(*before), Codes{250, 200});
    }
  }
  co_return text::entry_stat_json(stat);
}

}  // namespace velmar::ftp
