// sftp_copy: one "cp -aT" on the server, then a look over SFTP that the copy
// is there, since a shell that runs nothing may still answer status 0.
#include "remote/remote_admin_commands.hpp"
#include "remote/remote_exec_outcome.hpp"
#include "remote/remote_paths_admin.hpp"
#include "remote/remote_shell_templates.hpp"
#include "runtime/command_error.hpp"
#include "ssh/command_runner.hpp"
#include "ssh/sftp/sftp_session.hpp"

#include <fmt/format.h>

namespace velmar::remote {

asio::awaitable<Json> sftp_copy(ssh::ConnectionPool& pool, std::string connection_id, std::string from,
                                std::string to) {
  for (const std::string* path : {&from, &to}) {
    if (!admin::is_absolute_without_parent(*path)) {
      throw CommandError(fmt::format("Chemin refusé pour une copie : {}", *path));
    }
  }
  if (from == to) throw CommandError("La source et la destination sont identiques.");
  if (to.size() > from.size() && to.starts_with(from) && to[from.size()] == '/') {
    throw CommandError("Un dossier ne peut pas être copié dans lui-même.");
  }
  auto connection = co_await ssh::get_connection(pool, connection_id);
  auto result = co_await ssh::ssh_exec_touching(*connection, admin::copy_command(from, to), {}, ssh::without_deadline());
  if (result.exit_status != 0) {
    auto output = admin::trim_white(result.output);
    if (!output.empty()) throw CommandError(fmt::format("Copie impossible : {}", output));
    throw CommandError(fmt::format("Copie de {} impossible (code {}).", from, result.exit_status));
  }
  bool missing = false;
  try {
    co_await connection->sftp().lstat(to);
  } catch (const ssh::sftp::SftpError& error) {
    // A refusal to look is no proof either way; only a missing copy is.
    missing = error.kind() == ssh::sftp::SftpErrorKind::status &&
              error.status_code() == ssh::sftp::kStatusNoSuchFile;
  }
  if (missing) {
    throw CommandError(fmt::format("Copie de {} impossible : la destination {} est absente après la copie.", from, to));
  }
  co_return nullptr;
}

}  // namespace velmar::remote
