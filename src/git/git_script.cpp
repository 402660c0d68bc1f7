/*
 * Runs one git script over an SSH connection and turns the exec's result into a GitRun. The fixed
 * prefix goes in front of the caller's body, and the peek option picks which exec call carries it.
 * A timeout and the prefix's no-git marker become a CommandError; a non-zero exit status does not,
 * so callers read it from the result.
 */
#include "git/git_script.hpp"

#include "runtime/command_error.hpp"
#include "text/text_codec.hpp"

namespace velmar::git {

asio::awaitable<GitRun> run_git_script(ssh::SshConnection& connection, std::string_view body, GitRunOptions options) {
  std::string script;
  script.reserve(kGitPrefix.size() + body.size());
  script.append(kGitPrefix).append(body);
  ssh::ExecOptions exec;
  exec.limit = options.limit;
  exec.keep_raw_output = options.lossless;
  auto input = runtime::SecretText::copy_of(options.input);
  ssh::ExecResult result;
  try {
    // Two statements, not one conditional: g++ 12 mishandles the temporaries of co_await inside ?:.
    if (options.peek) {
      result = co_await ssh::ssh_exec(connection, std::move(script), std::move(input), exec);
    } else {
      result = co_await ssh::ssh_exec_touching(connection, std::move(script), std::move(input), exec);
    }
  } catch (const ssh::ExecTimedOut&) {
    throw CommandError(std::string(kGitTimedOut));
  }
  // The prefix exits with status 0 after printing its marker, so the status alone cannot tell a
  // missing git from success.
  if (is_no_git_output(result.output)) throw CommandError(std::string(kNoGit));
  GitRun run;
  run.exit_status = result.exit_status;
  run.output = options.lossless ? text::decode_text(result.raw_output) : std::move(result.output);
  run.status_received = result.status_received;
  run.truncated = result.truncated;
  co_return run;
}

asio::awaitable<GitRun> run_git_read(ssh::SshConnection& connection, std::string_view body, bool peek,
                                     bool lossless) {
  GitRunOptions options;
  options.peek = peek;
  options.lossless = lossless;
  co_return co_await run_git_script(connection, body, std::move(options));
}

}  // namespace velmar::git
