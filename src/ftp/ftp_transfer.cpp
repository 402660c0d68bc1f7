#include "ftp/ftp_transfer.hpp"

#include "ftp/ftp_commands.hpp"
#include "ftp/ftp_placement.hpp"
#include "runtime/blocking_job.hpp"
#include "runtime/command_error.hpp"
#include "transfer/local_file.hpp"
#include "transfer/local_sink.hpp"
#include "transfer/partial_claim.hpp"
#include "transfer/registered_run.hpp"
#include "transfer/transfer_paths.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>
#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <exception>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

namespace velmar::ftp {

namespace {

using transfer::CancelFlag;
using transfer::LocalFile;
using transfer::LocalFileError;
using transfer::os_error_text;
using transfer::TransferFailure;

[[noreturn]] void fail(std::string text) { throw TransferFailure{std::move(text)}; }

// An open data connection that every way out settles: dropped without its end unless ended or stopped first, so
// the server's closing reply is known to be owed.
class OpenData {
 public:
  OpenData(FtpSession& session, DataHandle data) : session_(session), data_(std::move(data)) {}
  OpenData(const OpenData&) = delete;
  OpenData& operator=(const OpenData&) = delete;
  ~OpenData() {
    if (data_) session_.abandon_data(std::move(data_));
  }
  DataConnection& operator*() { return *data_; }
  DataHandle take() { return std::move(data_); }

 private:
  FtpSession& session_;
  DataHandle data_;
};

// One piece of work running beside the transfer's own steps (the disk write of one chunk while the next comes from
// the network, the disk read of the next while one goes out). It is always waited for before what it uses goes.
template <class T>
class Beside {
 public:
  void start(const asio::any_io_executor& executor, asio::awaitable<T> work) {
    slot_ = runtime::make_reply_slot<runtime::Settled<T>>(executor);
    asio::co_spawn(executor, run(std::move(work), slot_), asio::detached);
  }
  // Its value, or its failure rethrown; nothing to wait for gives T{}.
  asio::awaitable<T> wait() {
    if (!slot_) co_return T{};
    auto slot = std::exchange(slot_, nullptr);
    runtime::Settled<T> settled = co_await slot->wait();
    co_return settled.take();
  }
  // Waits whatever it ends with: for the ways out that already have their answer.
  asio::awaitable<void> settle() {
    if (!slot_) co_return;
    auto slot = std::exchange(slot_, nullptr);
    co_await slot->wait();
  }

 private:
  static asio::awaitable<void> run(asio::awaitable<T> work, std::shared_ptr<runtime::ReplySlot<runtime::Settled<T>>> slot) {
    slot->set(co_await runtime::settle(std::move(work)));
  }
  std::shared_ptr<runtime::ReplySlot<runtime::Settled<T>>> slot_;
};

std::span<char> as_chars(std::vector<std::uint8_t>& bytes, std::size_t length) {
  return {reinterpret_cast<char*>(bytes.data()), length};
}

struct Filled {
  std::size_t count = 0;
  bool ended = false;  // the data ended: nothing more is read after it
};

// Fills `into` from the data connection; fewer bytes only at the end of the data.
asio::awaitable<Filled> fill(FtpSession& session, DataConnection& data, std::span<char> into) {
  Filled filled;
  filled.count = co_await session.fill_data(data, into);
  filled.ended = filled.count < into.size();
  co_return filled;
}

asio::awaitable<int> write_chunk(transfer::LocalSink& sink, std::span<const std::uint8_t> bytes) {
  co_await sink.write(sink.end(), bytes);
  co_return 0;
}

// A cancelled download's ABOR and the drain of what the server still sends (up to its limit) go on behind the
// cancel, holding the control connection so the next command waits for them; the user's cancel does not.
asio::awaitable<void> stop_behind(std::shared_ptr<FtpConnection> connection, runtime::AsyncMutex::Guard guard,
                                  DataHandle data) {
  // Locals, so the lock is let go before the connection that holds it, even when the frame is destroyed unfinished.
  const std::shared_ptr<FtpConnection> kept = std::move(connection);
  runtime::AsyncMutex::Guard held = std::move(guard);
  try {
    co_await kept->session().stop_data(std::move(data));
  } catch (const FtpError&) {
    // Cancelled all the same; a broken connection shows at its next command.
  }
}

struct Download {
  FtpTransferServices& services;
  asio::thread_pool& blocking;
  const FtpTransferRequest& request;
  std::shared_ptr<FtpConnection> connection;
  std::unique_ptr<transfer::LocalSink> sink;
};

asio::awaitable<std::uint64_t> run_download(Download& down, const CancelFlag& flag) {
  const std::string& remote = down.request.remote_path;
  const std::string& id = down.request.transfer_id;
  const std::string partial = transfer::partial_path_for(down.request.local_path);
  std::uint64_t offset = 0;
  if (down.request.resume) {
    auto measuring = runtime::run_blocking(down.blocking, [&partial] { return transfer::local_length(partial); });
    offset = (co_await std::move(measuring)).value_or(0);
  }

  auto guard = co_await down.connection->control_lock().lock();
  FtpSession& session = down.connection->session();
  std::optional<std::uint64_t> size;
  try {
    size = size_of_reply(co_await session.command("SIZE", std::string_view(remote), Codes{213}));
  } catch (const FtpError&) {
    // No size: the transfer still runs, its total unknown.
  }
  // The file's time, given to the local copy; 0 when the server does not say.
  std::uint64_t modified = 0;
  try {
    modified = mtime_of_reply(co_await session.command("MDTM", std::string_view(remote), Codes{213}));
  } catch (const FtpError& error) {
    if (session.broken()) fail(fmt::format("Ouverture de {} impossible : {}", remote, error.what()));
  }
  // A partial longer than the file holds bytes that are not the file's: start again.
  if (size && offset > *size) offset = 0;
  if (offset > 0) {
    try {
      co_await session.restart_at(offset);
    } catch (const FtpError& error) {
      fail(fmt::format("Reprise de {} impossible (REST) : {}", remote, error.what()));
    }
  }
  DataHandle opened;
  try {
    opened = co_await session.open_data("RETR", remote);
  } catch (const FtpError& error) {
    fail(fmt::format("Ouverture de {} impossible : {}", remote, error.what()));
  }
  OpenData data(session, std::move(opened));
  // Only now, with the server sending: a refused RETR leaves the disk as it was.
  auto opening = transfer::LocalSink::open(down.blocking, down.request.local_path, offset > 0, size);
  down.sink = co_await std::move(opening);
  if (down.sink->end() != offset) {
    fail(fmt::format("Reprise de {} impossible : le fichier partiel a changé pendant la reprise.", partial));
  }
  const std::uint64_t total = size.value_or(0);
  std::uint64_t transferred = offset;
  down.services.progress({id, transferred, std::max(total, transferred)});
  transfer::ProgressPacer pacer(down.services.clock);

  // Two buffers: one is written to the disk while the other fills from the network.
  std::array<std::vector<std::uint8_t>, 2> buffers;
  for (auto& buffer : buffers) buffer.resize(kFtpChunkSize);
  const auto executor = co_await asio::this_coro::executor;
  Beside<int> writing;
  std::size_t current = 0;
  bool cancelled = false;
  std::exception_ptr failure;
  try {
    for (bool ended = false; !ended;) {
      if (flag->load()) {
        cancelled = true;
        break;
      }
      Filled filled;
      try {
        filled = co_await fill(session, *data, as_chars(buffers[current], kFtpChunkSize));
      } catch (const FtpError& error) {
        fail(fmt::format("Lecture de {} impossible : {}", remote, error.what()));
      }
      ended = filled.ended;
      co_await writing.wait();
      if (filled.count == 0) continue;
      auto chunk = std::span<const std::uint8_t>(buffers[current].data(), filled.count);
      writing.start(executor, write_chunk(*down.sink, chunk));
      current ^= 1;
      transferred += filled.count;
      if (pacer.due()) {
        touch_ftp_connection(*down.connection);
        down.services.progress({id, transferred, total});
      }
    }
    co_await writing.wait();
  } catch (...) {
    failure = std::current_exception();
  }
  co_await writing.settle();
  if (failure) std::rethrow_exception(failure);
  if (cancelled) {
    asio::awaitable<void> stopping = stop_behind(down.connection, std::move(guard), data.take());
    asio::co_spawn(executor, std::move(stopping), asio::detached);
    fail(std::string(transfer::kCancelledMarker));
  }
  try {
    co_await session.end_data(data.take());
  } catch (const FtpError& error) {
    fail(fmt::format("Finalisation de {} impossible : {}", remote, error.what()));
  }
  co_await down.sink->put_in_place(modified > 0 ? std::optional<std::uint64_t>(modified) : std::nullopt);
  down.services.progress({id, transferred, std::max(total, transferred)});
  co_return transferred;
}

asio::awaitable<std::size_t> read_chunk(asio::thread_pool& blocking, const LocalFile& file, std::uint8_t* into,
                                        std::uint64_t position, const std::string& local) {
  auto read = [&file, into, position] { return file.read_at(into, kFtpChunkSize, position); };
  std::optional<int> error;
  std::size_t count = 0;
  try {
    auto reading = runtime::run_blocking(blocking, std::move(read));
    count = co_await std::move(reading);
  } catch (const LocalFileError& failure) {
    error = failure.error_number;
  }
  if (error) fail(fmt::format("Lecture de {} impossible : {}", local, os_error_text(*error)));
  co_return count;
}

struct Upload {
  FtpTransferServices& services;
  asio::thread_pool& blocking;
  const FtpTransferRequest& request;
  std::shared_ptr<FtpConnection> connection;
  std::string partial;
};

asio::awaitable<std::uint64_t> run_upload(Upload& up, const CancelFlag& flag) {
  const std::string& local = up.request.local_path;
  const std::string& remote = up.request.remote_path;
  const std::string& id = up.request.transfer_id;
  LocalFile file;
  std::uint64_t total = 0;
  std::optional<std::uint32_t> modified;
  try {
    auto open_source = [&local] {
      auto [opened, length] = transfer::open_regular_source(local);
      std::optional<std::uint32_t> time = transfer::modification_time(opened);
      return std::make_tuple(std::move(opened), length, time);
    };
    auto opening = runtime::run_blocking(up.blocking, std::move(open_source));
    std::tie(file, total, modified) = co_await std::move(opening);
  } catch (const LocalFileError& error) {
    fail(fmt::format("Lecture de {} impossible : {}", local, os_error_text(error.error_number)));
  } catch (const transfer::NotRegularFile& kind) {
    if (kind.directory) fail(fmt::format("« {} » est un dossier — l'envoi de dossiers n'est pas encore géré.", local));
    fail(fmt::format("Lecture de {} impossible : ce n'est pas un fichier ordinaire.", local));
  }

  auto guard = co_await up.connection->control_lock().lock();
  FtpSession& session = up.connection->session();
  std::uint64_t offset = 0;
  if (up.request.resume) {
    try {
      offset = size_of_reply(co_await session.command("SIZE", std::string_view(up.partial), Codes{213})).value_or(0);
    } catch (const FtpError&) {
      // No partial to continue: from the start.
    }
  }
  // Servers keep a file's tail on REST + STOR: a partial longer than the local file starts over.
  if (offset > total) offset = 0;
  if (offset > 0) {
    try {
      co_await session.restart_at(offset);
    } catch (const FtpError& error) {
      fail(fmt::format("Reprise de {} impossible (REST) : {}", up.partial, error.what()));
    }
  }
  DataHandle opened;
  try {
    opened = co_await session.open_data("STOR", up.partial);
  } catch (const FtpError& error) {
    fail(fmt::format("Création de {} impossible : {}", up.partial, error.what()));
  }
  OpenData data(session, std::move(opened));
  std::uint64_t transferred = offset;
  up.services.progress({id, transferred, total});
  transfer::ProgressPacer pacer(up.services.clock);

  // The next chunk is read from the disk while this one goes out.
  std::array<std::vector<std::uint8_t>, 2> buffers;
  for (auto& buffer : buffers) buffer.resize(kFtpChunkSize);
  const auto executor = co_await asio::this_coro::executor;
  Beside<std::size_t> reading;
  std::size_t current = 0;
  std::uint64_t position = offset;
  reading.start(executor, read_chunk(up.blocking, file, buffers[current].data(), position, local));
  bool cancelled = false;
  std::exception_ptr failure;
  try {
    for (;;) {
      if (flag->load()) {
        cancelled = true;
        break;
      }
      const std::size_t count = co_await reading.wait();
      if (count == 0) break;
      position += count;
      reading.start(executor, read_chunk(up.blocking, file, buffers[current ^ 1].data(), position, local));
      try {
        co_await session.write_data(*data, as_chars(buffers[current], count));
      } catch (const FtpError& error) {
        fail(fmt::format("Écriture de {} impossible : {}", up.partial, error.what()));
      }
      current ^= 1;
      transferred += count;
      if (pacer.due()) {
        touch_ftp_connection(*up.connection);
        up.services.progress({id, transferred, total});
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  co_await reading.settle();
  if (failure) std::rethrow_exception(failure);
  if (cancelled) {
    try {
      co_await session.end_data(data.take());
    } catch (const FtpError&) {
      // Cancelled all the same; the partial goes after the unregistering.
    }
    fail(std::string(transfer::kCancelledMarker));
  }
  try {
    co_await session.end_data(data.take());
  } catch (const FtpError& error) {
    fail(fmt::format("Finalisation de {} impossible : {}", up.partial, error.what()));
  }
  try {
    co_await place_over(session, up.partial, remote);
  } catch (const FtpError& error) {
    fail(fmt::format("Finalisation de {} impossible : {}", remote, error.what()));
  }
  // The file is in place by now: a time not kept never fails the upload.
  if (modified) co_await keep_modification_time(session, remote, *modified);
  up.services.progress({id, transferred, std::max(total, transferred)});
  co_return transferred;
}

}  // namespace

asio::awaitable<std::uint64_t> ftp_download(FtpTransferServices services, asio::thread_pool& blocking,
                                            FtpTransferRequest request) {
  check_ftp_argument("Chemin distant", request.remote_path);
  transfer::check_transfer_local_path(request.local_path);
  const std::string partial = transfer::partial_path_for(request.local_path);
  transfer::PartialClaim claim(partial);
  auto connection = co_await get_ftp_connection(services.pool, request.connection_id);
  Download down{services, blocking, request, std::move(connection), nullptr};
  transfer::TransferBody body = [&down](const CancelFlag& flag) { return run_download(down, flag); };
  transfer::TransferOutcome outcome =
      co_await transfer::run_registered(services.registry, request.transfer_id, std::move(body));
  down.sink.reset();
  if (outcome.cancelled()) std::remove(partial.c_str());
  co_return transfer::answer_of(outcome);
}

asio::awaitable<std::uint64_t> ftp_upload(FtpTransferServices services, asio::thread_pool& blocking,
                                          FtpTransferRequest request) {
  check_ftp_argument("Chemin distant", request.remote_path);
  transfer::check_transfer_local_path(request.local_path);
  const std::string partial = transfer::partial_path_for(request.remote_path);
  // Taken before anything touches the server: a refused upload leaves the running one's partial alone.
  transfer::PartialClaim claim(request.connection_id, partial);
  auto connection = co_await get_ftp_connection(services.pool, request.connection_id);
  Upload up{services, blocking, request, connection, partial};
  transfer::TransferBody body = [&up](const CancelFlag& flag) { return run_upload(up, flag); };
  transfer::TransferOutcome outcome =
      co_await transfer::run_registered(services.registry, request.transfer_id, std::move(body));
  if (outcome.cancelled()) {
    auto guard = co_await connection->control_lock().lock();
    try {
      co_await connection->session().command("DELE", std::string_view(partial), Codes{250, 200});
    } catch (const FtpError&) {
      // Already gone, or the connection with it.
    }
  }
  co_return transfer::answer_of(outcome);
}

}  // namespace velmar::ftp
