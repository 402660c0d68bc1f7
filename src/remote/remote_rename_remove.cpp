// Renaming or moving one remote entry, and removing one file or empty folder.
#include "remote/remote_denial.hpp"
#include "remote/remote_file_commands.hpp"
#include "runtime/coded_error.hpp"
#include "ssh/sftp/sftp_session.hpp"

#include <fmt/format.h>

namespace velmar::remote {

asio::awaitable<Json> sftp_remove(ssh::ConnectionPool& pool, std::string connection_id, std::string path,
                                  bool is_dir) {
  auto connection = co_await ssh::get_connection(pool, connection_id);
  if (is_dir) {
    try {
      co_await connection->sftp().rmdir(path);
    } catch (const ssh::sftp::SftpError& error) {
      throw CommandError(marked_if_denied(
          error, fmt::format("Suppression de {} impossible (dossier non vide ?) : {}", path, error.description())));
    }
  } else {
    try {
      co_await connection->sftp().remove(path);
    } catch (const ssh::sftp::SftpError& error) {
      throw CommandError(
          marked_if_denied(error, runtime::coded_error("remove", fmt::format("{} : {}", path, error.description()))));
    }
  }
  co_return Json(nullptr);
}

namespace {

std::string_view last_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// OpenSSH answers a plain RENAME onto an existing name with a bare "Failure": look whether the name is taken,
// so the user reads why.
asio::awaitable<bool> target_exists(ssh::sftp::SftpSession& sftp, const std::string& to) {
  try {
    co_await sftp.lstat(to);
    co_return true;
  } catch (const ssh::sftp::SftpError&) {
    co_return false;
  }
}

}  // namespace

asio::awaitable<Json> sftp_rename(ssh::ConnectionPool& pool, std::string connection_id, std::string from,
                                  std::string to, bool overwrite) {
  auto connection = co_await ssh::get_connection(pool, connection_id);
  std::string failure;  // a bare failure of a plain rename, looked into below
  try {
    if (overwrite)
      co_await rename_replacing(connection->sftp(), from, to);
    else
      // Plain RENAME: whether an existing target is replaced is the server's call.
      co_await connection->sftp().rename(from, to);
  } catch (const ssh::sftp::SftpError& error) {
    if (overwrite || error.kind() != ssh::sftp::SftpErrorKind::status ||
        error.status_code() != ssh::sftp::kStatusFailure)
      throw CommandError(
          marked_if_denied(error, runtime::coded_error("rename", fmt::format("{} : {}", from, error.description()))));
    failure = error.description();
  }
  // A co_await may not sit in a handler: the failure is looked into here.
  if (!failure.empty()) {
    if (co_await target_exists(connection->sftp(), to))
      throw CommandError(runtime::coded_error("rename", fmt::format("« {} » existe déjà", last_name(to))));
    throw CommandError(runtime::coded_error("rename", fmt::format("{} : {}", from, failure)));
  }
  co_return Json(nullptr);
}

}  // namespace velmar::remote
