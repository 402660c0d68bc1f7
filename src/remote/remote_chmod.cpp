// sftp_chmod: one "chmod [-R] MODE" on the server.
#include "remote/remote_admin_commands.hpp"
#include "remote/remote_denial.hpp"
#include "remote/remote_exec_outcome.hpp"
#include "remote/remote_paths_admin.hpp"
#include "remote/remote_shell_templates.hpp"
#include "runtime/command_error.hpp"
#include "ssh/command_runner.hpp"

#include <fmt/format.h>

namespace velmar::remote {

asio::awaitable<Json> sftp_chmod(ssh::ConnectionPool& pool, std::string connection_id, std::string path,
                                 std::string mode, bool recursive) {
  if (!admin::is_absolute_without_parent(path)) {
    throw CommandError(fmt::format("Chemin refusé pour un chmod : {}", path));
  }
  // The mode ends up in a shell command line, so only bare octal passes: "755" and "0644" do,
  // "u+x" and "75" do not.
  if (!admin::is_octal_mode(mode)) {
    throw CommandError(fmt::format("Mode invalide : {} (trois ou quatre chiffres octaux attendus).", mode));
  }
  auto connection = co_await ssh::get_connection(pool, connection_id);
  // A recursive chmod of a large tree takes as long as it takes.
  ssh::ExecOptions options = recursive ? ssh::without_deadline() : ssh::ExecOptions{};
  auto result = co_await ssh::ssh_exec_touching(*connection, admin::chmod_command(path, mode, recursive), {}, options);
  // With `-R`, chmod carries on past entries it cannot change, so a failure here may leave part of
  // the tree already changed.
  if (result.exit_status != 0) {
    auto output = admin::trim_white(result.output);
    if (!output.empty()) {
      std::string text = fmt::format("chmod impossible : {}", output);
      // The denial test reads the tool's own output, not the composed text; the code then wraps
      // the whole message.
      throw CommandError(output_reports_denial(output) ? denied_text(text) : text);
    }
    // A silent failure leaves only the exit status to report, and is not marked as a denial.
    throw CommandError(fmt::format("chmod sur {} impossible (code {}).", path, result.exit_status));
  }
  co_return nullptr;
}

}  // namespace velmar::remote
