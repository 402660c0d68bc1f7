// sftp_disk_usage: the twenty largest entries of one folder, hidden ones
// included, as du measures them on the server.
#include "remote/remote_admin_commands.hpp"
#include "runtime/command_error.hpp"
#include "runtime/deadline.hpp"
#include "remote/remote_shell_templates.hpp"
#include "ssh/command_runner.hpp"

namespace velmar::remote {

asio::awaitable<Json> sftp_disk_usage(ssh::ConnectionPool& pool, std::string connection_id, std::string path,
                                      std::chrono::steady_clock::duration limit) {
  auto connection = co_await ssh::get_connection(pool, connection_id);
  auto run = ssh::ssh_exec_touching(*connection, admin::disk_usage_command(path));
  auto result = co_await runtime::with_deadline(std::move(run), limit);
  if (!result) throw CommandError("Délai dépassé pour l'analyse disque.");
  co_return Json(std::move(result->output));
}

}  // namespace velmar::remote
