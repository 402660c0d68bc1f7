/*
 * Runs the git commands as coroutines over pooled SSH connections. Each one checks its texts,
 * builds a script, takes a connection, runs the script and hands the output to the matching
 * parser. The read views share the helper read, while git_act sets its own input and time limit
 * and merges both output streams. Checks come before the connection is requested, so a refused
 * text costs no network work.
 */
#include "git/git_commands.hpp"

#include "git/git_act.hpp"
#include "git/git_branches.hpp"
#include "git/git_checks.hpp"
#include "git/git_commit.hpp"
#include "git/git_diff.hpp"
#include "git/git_log.hpp"
#include "git/git_script.hpp"
#include "git/git_status.hpp"
#include "ssh/shell_quote.hpp"

namespace velmar::git {
namespace {

// The run of a read view; the connection's handle is let go before the parsing.
asio::awaitable<GitRun> read(ssh::ConnectionPool& pool, const std::string& connection_id, std::string body, bool peek,
                             bool lossless = false) {
  // Holding the shared pointer in this frame keeps the connection alive during the run. The id is
  // taken by reference, which works because callers await this call at once and their own frame
  // holds the string.
  std::shared_ptr<ssh::SshConnection> connection;
  if (peek) {
    connection = co_await ssh::peek_connection(pool, connection_id);
  } else {
    connection = co_await ssh::get_connection(pool, connection_id);
  }
  co_return co_await run_git_read(*connection, body, peek, lossless);
}

}  // namespace

// Strings are taken by value, here and in the commands below, so the coroutine's frame owns them
// across each suspension. As an awaitable starts when it is awaited, a refusal is thrown at the
// co_await and not at the call.
asio::awaitable<Json> git_status(ssh::ConnectionPool& pool, std::string connection_id, std::string path,
                                 bool detail) {
  check_absolute_path(path);
  auto run = co_await read(pool, connection_id, status_body(path, detail), true, true);
  co_return parse_status(run.output, detail, run.cut());
}

asio::awaitable<Json> git_show_head(ssh::ConnectionPool& pool, std::string connection_id, std::string root,
                                    std::string path) {
  check_absolute_path(root);
  check_relative_path(path);
  // "./" makes git resolve the path from the entered folder instead of the top of the work tree,
  // so root may be a subfolder. For src/a.c the quoted word is 'HEAD:./src/a.c'.
  std::string body = enter_folder(root) + "g show " + ssh::single_quoted("HEAD:./" + path) + " 2>/dev/null";
  auto run = co_await read(pool, connection_id, std::move(body), true);
  // A non-zero status covers a file absent from HEAD as well as a repository without commits; the
  // page gets null for both.
  if (run.cut() || run.exit_status != 0) co_return nullptr;
  co_return Json(std::move(run.output));
}

asio::awaitable<Json> git_log(ssh::ConnectionPool& pool, std::string connection_id, std::string root,
                              std::uint32_t skip) {
  check_absolute_path(root);
  auto run = co_await read(pool, connection_id, log_body(root, skip), false);
  co_return parse_log(run.output, run.cut());
}

asio::awaitable<Json> git_branches(ssh::ConnectionPool& pool, std::string connection_id, std::string root) {
  check_absolute_path(root);
  auto run = co_await read(pool, connection_id, branches_body(root), false);
  co_return parse_branches(run.output, run.cut());
}

asio::awaitable<Json> git_commit(ssh::ConnectionPool& pool, std::string connection_id, std::string root,
                                 std::string hash) {
  check_absolute_path(root);
  // Required before the body is built: commit_detail_body puts the hash into the script without
  // quotes.
  check_commit_name(hash);
  auto run = co_await read(pool, connection_id, commit_detail_body(root, hash), false, true);
  co_return parse_commit_detail(run.output, run.cut());
}

asio::awaitable<Json> git_diff(ssh::ConnectionPool& pool, std::string connection_id, std::string root,
                               std::string path, std::string side) {
  check_absolute_path(root);
  check_relative_path(path);
  // An unknown side throws here, before a connection is taken.
  std::string body = diff_body(root, path, side);
  auto run = co_await read(pool, connection_id, std::move(body), false);
  co_return parse_diff(run.output, run.cut());
}

asio::awaitable<Json> git_act(ssh::ConnectionPool& pool, std::string connection_id, std::string root,
                              GitAction action, std::optional<std::chrono::steady_clock::duration> limit) {
  check_absolute_path(root);
  // Built before the connection is requested, so an empty commit message or a bad branch name is
  // refused without touching the server.
  ActionScript script = action_script(action);
  auto connection = co_await ssh::get_connection(pool, connection_id);
  GitRunOptions options;
  options.input = std::move(script.input);
  // The caller's limit wins; otherwise the script's own applies, which differs for push, pull and
  // fetch.
  options.limit = limit.value_or(script.limit);
  options.peek = false;
  // One stream for both outputs: SSH carries standard error apart, and a busy server may send it after later
  // standard output, which would shuffle git's message and ours in the failure text.
  std::string body = "exec 2>&1; " + enter_folder(root) + script.script;
  // The redirection comes first in the body, so what the folder change prints to standard error
  // also reaches the failure text.
  auto run = co_await run_git_script(*connection, body, std::move(options));
  co_return action_outcome(run);
}

}  // namespace velmar::git
