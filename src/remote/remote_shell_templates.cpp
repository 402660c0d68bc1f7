/*
 * Builds shell command lines as plain strings and runs nothing itself. Paths pass through
 * single_quoted, while pipes, globs and redirections stay outside the quotes so that the remote
 * shell still interprets them.
 */
#include "remote/remote_shell_templates.hpp"

#include "remote/remote_admin_commands.hpp"
#include "remote/remote_trash_names.hpp"
#include "ssh/shell_quote.hpp"

#include <fmt/format.h>

namespace velmar::remote::admin {

std::string copy_command(std::string_view from, std::string_view to) {
  return fmt::format("cp -aT -- {} {}", ssh::single_quoted(from), ssh::single_quoted(to));
}

std::string chmod_command(std::string_view path, std::string_view mode, bool recursive) {
  return fmt::format("chmod {}{} -- {}", recursive ? "-R " : "", mode, ssh::single_quoted(path));
}

std::string trash_size_command(std::string_view dir) {
  // With no trash folder, du's error is discarded and the output is simply empty.
  return fmt::format("du -sk -- {} 2>/dev/null | cut -f1", ssh::single_quoted(trash_folder_of(dir)));
}

std::string disk_usage_command(std::string_view path) {
  // The globs follow the closing quote, so they expand; .[!.]* leaves out "." and "..".
  return fmt::format("export LC_ALL=C; du -sh -- {0}/* {0}/.[!.]* 2>/dev/null | sort -rh | head -n 20",
                     ssh::single_quoted(path));
}

std::string system_stats_script() {
  return fmt::format(
      "export LC_ALL=C; df -P -k 2>/dev/null; echo '{0}'; (free -k 2>/dev/null || cat /proc/meminfo 2>/dev/null); "
      "echo '{0}'; uptime 2>/dev/null; echo '{0}'; (ps -eo pid,pcpu,pmem,comm --sort=-pmem 2>/dev/null | head -n "
      "15); echo '{0}'; (uname -sr 2>/dev/null)",
      kStatsSeparator);
}

// -k ignores cached credentials, so the password line on standard input is consumed by sudo; -p ''
// keeps a prompt out of the output.
std::string sudo_command_line(std::string_view command) { return fmt::format("sudo -S -k -p '' -- {}", command); }

}  // namespace velmar::remote::admin
