// sftp_trash_size: the disk space that du counts in the trash of one folder.
#include "remote/remote_admin_commands.hpp"
#include "remote/remote_exec_outcome.hpp"
#include "remote/remote_shell_templates.hpp"
#include "remote/remote_trash_names.hpp"
#include "ssh/command_runner.hpp"

#include <limits>

namespace velmar::remote {

asio::awaitable<Json> sftp_trash_size(ssh::ConnectionPool& pool, std::string connection_id, std::string dir) {
  auto connection = co_await ssh::get_connection(pool, connection_id);
  auto result = co_await ssh::ssh_exec_touching(*connection, admin::trash_size_command(dir), {}, ssh::without_deadline());
  std::uint64_t kibibytes = admin::read_trash_number(admin::trim_white(result.output));
  // Far beyond any disk; kept from wrapping all the same.
  if (kibibytes > std::numeric_limits<std::uint64_t>::max() / 1024) kibibytes = 0;
  co_return kibibytes * 1024;
}

}  // namespace velmar::remote
