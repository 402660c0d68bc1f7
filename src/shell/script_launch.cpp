/*
 * Checks script paths and arguments and builds the shell lines that run, rehearse or stop a
 * script; nothing here contacts a server. The builders paste arguments in unquoted, so these must
 * have gone through checked_script_args first. A rehearsal's pid file links two commands: the
 * rehearsal writes its process group there and the stop script reads it, so both need the same
 * path.
 */
#include "shell/script_launch.hpp"

#include "runtime/command_error.hpp"
#include "ssh/shell_quote.hpp"
#include "text/unicode_space.hpp"

#include <fmt/format.h>

#include <chrono>

namespace velmar::shell {

namespace {

constexpr std::string_view kInvalidPath = "Chemin de script invalide.";
constexpr std::string_view kArgsRefused = "Arguments refusés : ils ne peuvent pas enchaîner une autre commande.";

// Compares whole components: "/a/../b" is caught, "/a/..b" is not.
bool has_dot_dot_component(std::string_view path) {
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = path.find('/', start);
    std::string_view component = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (component == "..") return true;
    if (slash == std::string_view::npos) return false;
    start = slash + 1;
  }
}

bool is_absolute(std::string_view path) {
  return !path.empty() && path.front() == '/' && path.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<std::string> check_script_path(std::string_view root, std::string_view path) {
  if (!is_absolute(root) || !is_absolute(path)) return std::string(kInvalidPath);
  if (root == "/") return std::string("La racine des scripts ne peut pas être « / ».");
  if (has_dot_dot_component(root) || has_dot_dot_component(path)) return std::string(kInvalidPath);
  // Trailing slashes go so that "/srv/jobs" and "/srv/jobs/" both ask for the prefix "/srv/jobs/".
  // The slash in the prefix is what turns away "/srv/jobs2/a.sh".
  std::string_view bare = root;
  while (!bare.empty() && bare.back() == '/') bare.remove_suffix(1);
  if (!path.starts_with(fmt::format("{}/", bare))) return std::string("Ce script est hors du dossier des scripts.");
  return std::nullopt;
}

std::string checked_script_args(std::string_view args) {
  // Trimmed before the test, so a newline at either end is dropped while one inside is refused.
  // The set below is given its length, 12, because it ends with a NUL that a plain C string would
  // lose.
  std::string_view trimmed = text::trim_unicode_space(args);
  // NUL would cut the line short where libssh hands it on as a C string.
  if (trimmed.find_first_of(std::string_view("\n\r$&();<>`|\0", 12)) != std::string_view::npos) {
    throw CommandError(std::string(kArgsRefused));
  }
  return std::string(trimmed);
}

// Looks at values only: the builders leave out a variable whose name is not valid.
void check_no_nul_in_vars(const ScriptVars& vars, const std::optional<std::string>& cron_path) {
  bool nul = cron_path && cron_path->find('\0') != std::string::npos;
  for (const auto& [name, value] : vars) nul = nul || value.find('\0') != std::string::npos;
  if (nul) throw CommandError(std::string(kArgsRefused));
}

bool is_valid_env_name(std::string_view name) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (name.empty() || !letter(name.front())) return false;
  for (char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

// The name goes in unquoted, so callers test it with is_valid_env_name first.
std::string export_clause(std::string_view name, std::string_view value) {
  return fmt::format("{}={}; export {}; ", name, ssh::single_quoted(value), name);
}

// The leading space lets assignments follow the PATH value directly in the env command.
std::string env_assignment(std::string_view name, std::string_view value) {
  return fmt::format(" {}={}", name, ssh::single_quoted(value));
}

std::string script_folder(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string build_run_command(std::string_view script_path, std::string_view args, const ScriptVars& vars) {
  std::string prefix;
  for (const auto& [name, value] : vars) {
    if (is_valid_env_name(name)) prefix += export_clause(name, value);
  }
  std::string folder = ssh::single_quoted(script_folder(script_path));
  std::string script = ssh::single_quoted(script_path);
  // With exec the script takes the shell's place, so its exit status is the one the channel
  // reports.
  if (args.empty()) return fmt::format("cd {} && {}exec {} 2>&1", folder, prefix, script);
  return fmt::format("cd {} && {}exec {} {} 2>&1", folder, prefix, script, args);
}

std::string build_rehearsal_command(std::string_view script_path, std::string_view args,
                                    const std::optional<std::string>& cron_path, const ScriptVars& vars,
                                    std::string_view pid_file) {
  std::string script = ssh::single_quoted(script_path);
  std::string inner = args.empty() ? fmt::format("exec {}", script) : fmt::format("exec {} {}", script, args);
  // No cron path and a blank one are treated alike: both fall back to the short default below.
  std::string_view path = cron_path ? text::trim_unicode_space(*cron_path) : std::string_view();
  if (path.empty()) path = "/usr/bin:/bin";
  std::string assignments;
  for (const auto& [name, value] : vars) {
    if (is_valid_env_name(name)) assignments += env_assignment(name, value);
  }
  // The job starts from an emptied environment, with HOME, LOGNAME, SHELL, PATH and the valid
  // variables put back. The unquoted echo strips the padding ps puts before the group number, and
  // "s" saves the job's status before rm replaces it. Doubled braces are literal braces for fmt.
  std::string pid = ssh::single_quoted(pid_file);
  // Job control is no way to a group of the job's own: without a terminal dash turns it off
  // and leaves a background job with SIGINT ignored. The channel's group is the job's alone.
  std::string job = fmt::format(
      "cd {} && {{ echo $(ps -o pgid= -p $$) > {}; env -i HOME=\"$HOME\" LOGNAME=\"$LOGNAME\" SHELL=/bin/sh "
      "PATH={}{} /bin/sh -c {} 2>&1; s=$?; rm -f {}; exit $s; }}",
      ssh::single_quoted(script_folder(script_path)), pid, ssh::single_quoted(path), assignments,
      ssh::single_quoted(inner), pid);
  // Quoted once more as a whole: the outer shell undoes this layer and the job's own "sh -c"
  // undoes the one around the inner command. Dropping either would split the script's path or
  // arguments in the wrong shell.
  return fmt::format("/bin/sh -c {}", ssh::single_quoted(job));
}

std::string rehearsal_pid_file(std::string_view run_id) {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  // Run numbers start again at 0 in each process, so the time keeps the names of two processes
  // apart. A clock before the epoch counts as 0.
  return fmt::format("/tmp/velmar-{}-{}.pid", run_id, nanos < 0 ? 0 : nanos);
}

std::string rehearsal_stop_script(std::string_view pid_file) {
  std::string pid = ssh::single_quoted(pid_file);
  // The minus before the number signals the whole group: INT first, TERM a second later, KILL
  // after one more. With no pid file or an empty one no signal is sent. The file is removed here
  // too, since a killed job may not reach its own rm.
  return fmt::format(
      "p=$(cat {} 2>/dev/null); if [ -n \"$p\" ]; then kill -INT -\"$p\" 2>/dev/null; sleep 1; kill -TERM -\"$p\" "
      "2>/dev/null; sleep 1; kill -KILL -\"$p\" 2>/dev/null; fi; rm -f {}",
      pid, pid);
}

}  // namespace velmar::shell
