// Creating one remote folder or one empty remote file.
#include "remote/remote_denial.hpp"
#include "remote/remote_file_commands.hpp"
#include "runtime/coded_error.hpp"
#include "ssh/sftp/sftp_file.hpp"
#include "ssh/sftp/sftp_packet.hpp"

#include <fmt/format.h>

namespace velmar::remote {
namespace {

std::string already_exists(std::string_view path) { return fmt::format("« {} » existe déjà.", path); }

// Whether anything, a dangling link included, stands at the path.
asio::awaitable<bool> entry_present(ssh::sftp::SftpSession& sftp, const std::string& path) {
  try {
    co_await sftp.lstat(path);
    co_return true;
  } catch (const ssh::sftp::SftpError&) {
    co_return false;
  }
}

}  // namespace

asio::awaitable<Json> sftp_mkdir(ssh::ConnectionPool& pool, std::string connection_id, std::string path) {
  auto connection = co_await ssh::get_connection(pool, connection_id);
  try {
    co_await connection->sftp().mkdir(path);
  } catch (const ssh::sftp::SftpError& error) {
    throw CommandError(
        marked_if_denied(error, runtime::coded_error("mkdir", fmt::format("{} : {}", path, error.description()))));
  }
  co_return Json(nullptr);
}

asio::awaitable<Json> sftp_create_file(ssh::ConnectionPool& pool, std::string connection_id, std::string path) {
  auto connection = co_await ssh::get_connection(pool, connection_id);
  ssh::sftp::SftpSession& sftp = connection->sftp();
  bool taken = false;
  try {
    co_await sftp.stat(path);
    taken = true;
  } catch (const ssh::sftp::SftpError&) {
    // Missing or not examinable: the exclusive open below decides.
  }
  if (taken) throw CommandError(already_exists(path));

  connection->touch();
  // Exclusive: an entry that appeared since the STAT is never emptied, and a
  // dangling link is not followed to create its target.
  constexpr std::uint32_t kFlags = ssh::sftp::kOpenWrite | ssh::sftp::kOpenCreate | ssh::sftp::kOpenExclusive;
  ssh::sftp::SftpFile file;
  std::optional<ssh::sftp::SftpError> open_failure;
  try {
    file = co_await ssh::sftp::open_file(connection->sftp_shared(), path, kFlags);
  } catch (const ssh::sftp::SftpError& error) {
    open_failure = error;
  }
  if (open_failure) {
    if (co_await entry_present(sftp, path)) throw CommandError(already_exists(path));
    throw CommandError(marked_if_denied(
        *open_failure, runtime::coded_error("mkdir", fmt::format("{} : {}", path, open_failure->description()))));
  }
  if (sftp.extensions().fsync) {
    try {
      co_await sftp.fsync(file.handle());
    } catch (const ssh::sftp::SftpError& error) {
      throw CommandError(fmt::format("Finalisation de {} impossible : {}", path, error.description()));
    }
  }
  co_return Json(nullptr);
}

}  // namespace velmar::remote
