// A rename that replaces the file at its target, on servers with and without
// posix-rename@openssh.com.
#include "remote/remote_file_commands.hpp"
#include "runtime/diag.hpp"
#include "runtime/coded_error.hpp"
#include "ssh/sftp/sftp_session.hpp"

#include <fmt/format.h>

#include <optional>
#include <random>

namespace velmar::remote {
namespace {

namespace sftp = ssh::sftp;

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool is_missing(const sftp::SftpError& error) {
  return error.kind() == sftp::SftpErrorKind::status && error.status_code() == sftp::kStatusNoSuchFile;
}

// What is at `path` without following a link: nothing, or its attributes.
asio::awaitable<std::optional<sftp::SftpAttributes>> look_at(sftp::SftpSession& session, std::string path) {
  try {
    co_return co_await session.lstat(std::move(path));
  } catch (const sftp::SftpError& error) {
    if (!is_missing(error)) throw;
  }
  co_return std::nullopt;
}

// A name free in `folder` at the moment: a short one, whatever the target's name.
asio::awaitable<std::string> spare_name_in(sftp::SftpSession& session, const std::string& folder) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string candidate = fmt::format("{}/.velmar-replaced-{:016x}", folder == "/" ? "" : folder, random());
    auto there = co_await look_at(session, candidate);
    if (!there) co_return candidate;
  }
  throw sftp::SftpError::status(sftp::kStatusFailure, "no free name to set the replaced file aside");
}

}  // namespace

asio::awaitable<void> rename_replacing(sftp::SftpSession& session, std::string from, std::string to) {
  if (session.extensions().posix_rename) {
    co_await session.posix_rename(std::move(from), std::move(to));
    co_return;
  }
  auto existing = co_await look_at(session, to);
  // Nothing to replace, or a folder, which no rename may swallow: the plain rename and its own answer.
  if (!existing || existing->is_dir()) {
    co_await session.rename(std::move(from), std::move(to));
    co_return;
  }

  const std::string aside = co_await spare_name_in(session, folder_of(to));
  co_await session.rename(to, aside);
  std::optional<sftp::SftpError> failure;
  try {
    co_await session.rename(from, to);
  } catch (const sftp::SftpError& error) {
    failure = error;
  }
  if (failure) {
    try {
      co_await session.rename(aside, to);
    } catch (const sftp::SftpError& error) {
      throw CommandError(runtime::coded_error(
          "rename", fmt::format("{} : {} ; le fichier remplacé est resté sous le nom {} : {}", from,
                                failure->description(), aside, error.description())));
    }
    throw *failure;
  }
  try {
    co_await session.remove(aside);
  } catch (const sftp::SftpError& error) {
    // The move is done; only the old copy is left behind under its spare name.
    runtime::diag("renommage {} : ancien fichier laissé sous {} : {}", to, aside, error.description());
  }
}

}  // namespace velmar::remote
