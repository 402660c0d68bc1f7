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

asio::awaitable<Json> sftp_rename(ssh::ConnectionPool& pool, std::string connection_id, std::string from,
                                  std::string to, bool overwrite) {
  auto connection = co_await ssh::get_connection(pool, connection_id);
  try {
    if (overwrite)
      co_await rename_replacing(connection->sftp(), from, to);
    else
      // Plain RENAME: whether an existing target is replaced is the server's call.
      co_await connection->sftp().rename(from, to);
  } catch (const ssh::sftp::SftpError& error) {
    throw CommandError(
        marked_if_denied(error, runtime::coded_error("rename", fmt::format("{} : {}", from, error.description()))));
  }
  co_return Json(nullptr);
}

}  // namespace velmar::remote
