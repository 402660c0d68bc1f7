#pragma once
// The pure half of a script launch: the checks of what the page sends and the command lines
// built from it. Every path, value and inner line goes in single-quoted; the argument text alone
// is written as typed, which is why it may not hold anything that chains a second command.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmar::shell {

using ScriptVars = std::vector<std::pair<std::string, std::string>>;

// Nothing when the script lies inside the scripts folder, else the error text.
std::optional<std::string> check_script_path(std::string_view root, std::string_view path);
// The argument text trimmed, or the refusal "Arguments refusés : ils ne peuvent pas enchaîner une autre commande.".
std::string checked_script_args(std::string_view args);
// A text that reaches a command line as a C string may not hold NUL (libssh would cut it).
void check_no_nul_in_vars(const ScriptVars& vars, const std::optional<std::string>& cron_path);

bool is_valid_env_name(std::string_view name);
// "DB='prod'; export DB; "
std::string export_clause(std::string_view name, std::string_view value);
// " DB='prod'"
std::string env_assignment(std::string_view name, std::string_view value);

// The folder a script runs in: the path up to its last "/", or "/".
std::string script_folder(std::string_view path);

// The normal run's line, from the canonical script path.
std::string build_run_command(std::string_view script_path, std::string_view args, const ScriptVars& vars);
// The rehearsal's line, read by /bin/sh: the job runs in the foreground, in the channel's own
// process group (sshd gives each session channel a session of its own), whose id goes to the pid
// file for the stop script; the pid file goes once the job has ended.
std::string build_rehearsal_command(std::string_view script_path, std::string_view args,
                                    const std::optional<std::string>& cron_path, const ScriptVars& vars,
                                    std::string_view pid_file);

// "/tmp/velmar-{run id}-{nanoseconds since 1970}.pid"
std::string rehearsal_pid_file(std::string_view run_id);
// The stop script for a rehearsal's pid file.
std::string rehearsal_stop_script(std::string_view pid_file);

}  // namespace velmar::shell
