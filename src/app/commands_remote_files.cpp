// Bindings of the commands of remote browsing, reading, writing, creating, renaming and removing.
#include "app/command_table.hpp"

#include "remote/remote_file_commands.hpp"

namespace velmar::app {
namespace {

// Each handler reads its arguments into locals and then awaits one remote function on the SSH
// connection pool, moving the strings into it. Arguments and context are by-value parameters, so
// they stay in the coroutine frame while the server is answering. The first handler of each entry
// is null, which makes is_sync() false.
const CommandEntry kCommands[] = {
    {"sftp_list_dir", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       // Read with remote_path and not as a plain string, as are all server paths in this table; a
       // new command should do the same.
       auto path = a.remote_path("path");
       co_return co_await remote::sftp_list_dir(c.state<ssh::ConnectionPool>(), std::move(id), std::move(path));
     }},
    {"sftp_stat", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       // Takes one path, so the page makes one call for each entry it asks about.
       auto path = a.remote_path("path");
       co_return co_await remote::sftp_stat(c.state<ssh::ConnectionPool>(), std::move(id), std::move(path));
     }},
    {"sftp_home_dir", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       // No path is read: the connection id alone decides whose home is asked for.
       auto id = a.required<std::string>("connectionId");
       co_return co_await remote::sftp_home_dir(c.state<ssh::ConnectionPool>(), std::move(id));
     }},
    {"sftp_read_text", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto path = a.remote_path("path");
       // An unsigned 64-bit limit from the page, passed on unchanged; what happens to a longer
       // file is settled in sftp_read_text.
       auto max_bytes = a.required<std::uint64_t>("maxBytes");
       co_return co_await remote::sftp_read_text(c.state<ssh::ConnectionPool>(), std::move(id), std::move(path),
                                                 max_bytes);
     }},
    {"sftp_read_base64", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto path = a.remote_path("path");
       // Same arguments as sftp_read_text. Base64 turns every 3 bytes into 4 characters, so a
       // 300-byte file comes to 400 characters, and the answer is larger than the file.
       auto max_bytes = a.required<std::uint64_t>("maxBytes");
       co_return co_await remote::sftp_read_base64(c.state<ssh::ConnectionPool>(), std::move(id), std::move(path),
                                                   max_bytes);
     }},
    {"sftp_write_text", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto path = a.remote_path("path");
       // Arrives as a string in the JSON arguments, so the whole text is in memory before the
       // write starts; it is moved on to avoid another copy.
       auto content = a.required<std::string>("content");
       co_return co_await remote::sftp_write_text(c.state<ssh::ConnectionPool>(), std::move(id), std::move(path),
                                                  std::move(content));
     }},
    {"sftp_mkdir", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       // Only the path is taken: the page has no argument here for permissions or for creating
       // parents.
       auto path = a.remote_path("path");
       co_return co_await remote::sftp_mkdir(c.state<ssh::ConnectionPool>(), std::move(id), std::move(path));
     }},
    {"sftp_create_file", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       // Takes no content; text is written with sftp_write_text.
       auto path = a.remote_path("path");
       co_return co_await remote::sftp_create_file(c.state<ssh::ConnectionPool>(), std::move(id), std::move(path));
     }},
    {"sftp_remove", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto path = a.remote_path("path");
       // The caller says which kind of entry it is, and the flag is required, so a call cannot
       // leave the kind open.
       auto is_dir = a.required<bool>("isDir");
       co_return co_await remote::sftp_remove(c.state<ssh::ConnectionPool>(), std::move(id), std::move(path),
                                              is_dir);
     }},
    {"sftp_rename", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       // Separate statements read the old name before the new one; inside the call's argument list
       // the order would be unspecified.
       auto from = a.remote_path("from");
       auto to = a.remote_path("to");
       // A call without the flag counts as false, so replacing an existing target has to be asked
       // for explicitly. Turning this default round would change the meaning of every call that
       // leaves it out.
       auto overwrite = a.optional<bool>("overwrite").value_or(false);
       co_return co_await remote::sftp_rename(c.state<ssh::ConnectionPool>(), std::move(id), std::move(from),
                                              std::move(to), overwrite);
     }},
    {"sftp_remove_all", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       // Takes the path alone, without the isDir flag that sftp_remove requires.
       auto path = a.remote_path("path");
       co_return co_await remote::sftp_remove_all(c.state<ssh::ConnectionPool>(), std::move(id), std::move(path));
     }},
};

}  // namespace

// The table is a constant with static storage, so the returned span never outlives it.
std::span<const CommandEntry> remote_file_command_entries() { return kCommands; }

}  // namespace velmar::app
