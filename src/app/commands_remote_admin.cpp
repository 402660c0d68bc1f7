// Bindings of the commands of server-side copy and permissions, sudo, the remote trash, disk usage and the system snapshot.
#include "app/command_table.hpp"

#include "platform/password_prompt.hpp"
#include "remote/remote_admin_commands.hpp"

namespace velmar::app {
namespace {

// Asynchronous entries over the SSH connection pool. Single paths are read with remote_path; only
// the batch command, whose paths sit inside decoded objects, repeats the conversion and the check
// by hand.
const CommandEntry kCommands[] = {
    {"sftp_copy", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       // Both ends of the copy are paths on the same connection, so one id serves for both.
       auto from = a.remote_path("from");
       auto to = a.remote_path("to");
       co_return co_await remote::sftp_copy(c.state<ssh::ConnectionPool>(), std::move(id), std::move(from),
                                            std::move(to));
     }},
    {"sftp_chmod", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto path = a.remote_path("path");
       // The mode stays a string and is not parsed here, so no number base is assumed at this
       // point.
       auto mode = a.required<std::string>("mode");
       // Has no default: the page must state whether the change goes below the path itself.
       auto recursive = a.required<bool>("recursive");
       co_return co_await remote::sftp_chmod(c.state<ssh::ConnectionPool>(), std::move(id), std::move(path),
                                             std::move(mode), recursive);
     }},
    {"sftp_trash", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto path = a.remote_path("path");
       co_return co_await remote::sftp_trash(c.state<ssh::ConnectionPool>(), std::move(id), std::move(path));
     }},
    {"sftp_trash_list", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       // The trash commands for listing and size take a directory, where sftp_trash takes the path
       // of the entry itself.
       auto dir = a.remote_path("dir");
       co_return co_await remote::sftp_trash_list(c.state<ssh::ConnectionPool>(), std::move(id), std::move(dir));
     }},
    {"sftp_trash_size", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto dir = a.remote_path("dir");
       co_return co_await remote::sftp_trash_size(c.state<ssh::ConnectionPool>(), std::move(id), std::move(dir));
     }},
    {"sftp_sudo", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       remote::SudoTask task;
       // Handed on as text; no list of permitted operations is kept in this table.
       task.op = a.required<std::string>("op");
       task.path = a.remote_path("path");
       // Remains empty when the page sends no second path, so operations on one path need no
       // placeholder.
       task.path2 = a.optional_remote_path("path2");
       // The provider is built on the main-thread queue because this handler runs on the runtime.
       // The local owns it and lives in the coroutine frame, so the object passed as *prompt stays
       // valid until sftp_sudo has finished.
       auto prompt = platform::make_password_provider(c.app->main_thread);
       co_return co_await remote::sftp_sudo(c.state<ssh::ConnectionPool>(), std::move(id), std::move(task), *prompt);
     }},
    {"sftp_sudo_batch", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       // The tasks are decoded straight from JSON, which leaves their paths as the page wrote
       // them; the loop below brings them to the form the server needs.
       auto tasks = a.required<std::vector<remote::SudoTask>>("tasks");
       // Iterates by reference so that the converted paths land in the vector that is moved into
       // the call. All tasks are prepared before the first one is run, so a check that throws
       // stops the whole batch.
       for (auto& task : tasks) {
         // Conversion comes before the check, so the check sees the bytes that will be sent and
         // not the page's spelling of them.
         task.path = path_bytes_from_page(task.path);
         check_remote_path_bytes(task.path);
         // The second path is optional, and dereferencing an empty optional is undefined, so tasks
         // with one path skip this step.
         if (task.path2) {
           task.path2 = path_bytes_from_page(*task.path2);
           check_remote_path_bytes(*task.path2);
         }
       }
       // One provider serves the whole batch; it is not made anew for each task.
       auto prompt = platform::make_password_provider(c.app->main_thread);
       co_return co_await remote::sftp_sudo_batch(c.state<ssh::ConnectionPool>(), std::move(id), std::move(tasks),
                                                  *prompt);
     }},
    {"sftp_disk_usage", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto path = a.remote_path("path");
       co_return co_await remote::sftp_disk_usage(c.state<ssh::ConnectionPool>(), std::move(id), std::move(path));
     }},
    {"sftp_system_stats", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       // Needs the connection alone, since the snapshot concerns the server and not a path.
       auto id = a.required<std::string>("connectionId");
       co_return co_await remote::sftp_system_stats(c.state<ssh::ConnectionPool>(), std::move(id));
     }},
};

}  // namespace

// Hands out a view of the static table, valid for the whole run.
std::span<const CommandEntry> remote_admin_command_entries() { return kCommands; }

}  // namespace velmar::app
