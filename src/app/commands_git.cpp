// Bindings of the git commands. Paths come as the page names them (raw-byte characters for names that are not
// UTF-8) and go to the server as their bytes.
#include "app/command_table.hpp"

#include "git/git_commands.hpp"

namespace velmar::app {
namespace {

// Serves the paths that are arguments of their own; sftp_git_act has its paths inside an object
// and converts them itself.
std::string path_arg(const CommandArgs& a, std::string_view key) {
  return path_bytes_from_page(a.required<std::string>(key));
}

// Every handler uses the SSH connection pool and finds its connection by the page's id. Arguments
// are read into locals before the first co_await, so a failing read ends the call before any git
// function is started.
const CommandEntry kCommands[] = {
    {"sftp_git_status", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto path = path_arg(a, "path");
       // A call without "detail" counts as false, so only an explicit true asks for the detailed
       // status.
       bool detail = a.optional<bool>("detail").value_or(false);
       co_return co_await git::git_status(c.state<ssh::ConnectionPool>(), std::move(id), std::move(path), detail);
     }},
    {"sftp_git_show_head", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       // The repository root and the file's path are separate arguments, and each is converted on
       // its own.
       auto root = path_arg(a, "root");
       auto path = path_arg(a, "path");
       co_return co_await git::git_show_head(c.state<ssh::ConnectionPool>(), std::move(id), std::move(root),
                                             std::move(path));
     }},
    {"sftp_git_log", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto root = path_arg(a, "root");
       // Required and unsigned: the page sends 0 to start at the beginning, and negative offsets
       // cannot be expressed.
       auto skip = a.required<std::uint32_t>("skip");
       co_return co_await git::git_log(c.state<ssh::ConnectionPool>(), std::move(id), std::move(root), skip);
     }},
    {"sftp_git_branches", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto root = path_arg(a, "root");
       co_return co_await git::git_branches(c.state<ssh::ConnectionPool>(), std::move(id), std::move(root));
     }},
    {"sftp_git_commit", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto root = path_arg(a, "root");
       // A hash is not a path, so it is read as plain text without the raw-byte conversion.
       auto hash = a.required<std::string>("hash");
       co_return co_await git::git_commit(c.state<ssh::ConnectionPool>(), std::move(id), std::move(root),
                                          std::move(hash));
     }},
    {"sftp_git_diff", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto root = path_arg(a, "root");
       auto path = path_arg(a, "path");
       // Passed on as text; which sides exist is decided in git_diff, not here.
       auto side = a.required<std::string>("side");
       co_return co_await git::git_diff(c.state<ssh::ConnectionPool>(), std::move(id), std::move(root),
                                        std::move(path), std::move(side));
     }},
    {"sftp_git_act", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto root = path_arg(a, "root");
       // The action is decoded as one object, so path_arg cannot reach the paths within it.
       auto action = a.required<git::GitAction>("action");
       // The loop variable is a reference, so the paths change in place; a copy would leave the
       // action unconverted. It must run before the action is moved away, and an empty list passes
       // through untouched.
       for (auto& path : action.paths) path = path_bytes_from_page(path);
       co_return co_await git::git_act(c.state<ssh::ConnectionPool>(), std::move(id), std::move(root),
                                       std::move(action));
     }},
};

}  // namespace

// Views the static table above, so callers may keep the span.
std::span<const CommandEntry> git_command_entries() { return kCommands; }

}  // namespace velmar::app
