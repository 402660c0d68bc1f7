#include "app/command_table.hpp"

#include "app/core_commands.hpp"
#include "app/drag_broker.hpp"
#include "app/remote_clipboard.hpp"
#include "app/window_commands.hpp"
#include "local/local_commands.hpp"
#include "profiles/profile_commands.hpp"
#include "ssh/banner_probe.hpp"
#include "ssh/ssh_commands.hpp"

#include <algorithm>
#include <array>

namespace velmar::app {
namespace {

using A = const CommandArgs&;
using C = CommandContext&;

// Events of the connection layer go to every window.
ssh::ConnectionEvents connection_events(const CommandContext& context) {
  AppServices* app = context.app;
  return [app](std::string_view event, const std::string& id) { app->events.emit_all(event, Json(id)); };
}

// One entry per command; the argument keys are the page's camelCase names,
// read in order into locals so the first bad argument is the one reported.
const CommandEntry kCommands[] = {
    // Application core and windows
    {"clip_set", clip_set},
    {"clip_get", clip_get},
    {"clip_clear", clip_clear},
    {"drag_feed", drag_feed},
    {"cursor_client_point", cursor_client_point},
    {"sftp_transfer_cancel", sftp_transfer_cancel},
    {"window_open", nullptr, window_open},
    {"window_boot_profile", window_boot_profile},
    {"system_os_label", system_os_label},
    {"set_dock_icon", nullptr, set_dock_icon},

    // Local files
    {"local_home_dir", [](A, C) { return local::local_home_dir(); }},
    {"local_export_config",
     [](A a, C) {
       auto file_name = a.required<std::string>("fileName");
       auto contents = a.required<std::string>("contents");
       return local::local_export_config(file_name, contents);
     }},
    {"local_list_dir", [](A a, C) { return local::local_list_dir(a.required<std::string>("path")); }},
    {"local_stat", [](A a, C) { return local::local_stat(a.required<std::string>("path")); }},
    {"local_read_text",
     [](A a, C) {
       auto path = a.required<std::string>("path");
       auto max_bytes = a.required<std::uint64_t>("maxBytes");
       return local::local_read_text(path, max_bytes);
     }},
    {"local_mkdir", [](A a, C) { return local::local_mkdir(a.required<std::string>("path")); }},
    {"local_create_file", [](A a, C) { return local::local_create_file(a.required<std::string>("path")); }},
    {"local_remove",
     [](A a, C) {
       auto path = a.required<std::string>("path");
       auto is_dir = a.required<bool>("isDir");
       return local::local_remove(path, is_dir);
     }},
    {"local_remove_all", [](A a, C) { return local::local_remove_all(a.required<std::string>("path")); }},
    {"local_rename",
     [](A a, C) {
       auto from = a.required<std::string>("from");
       auto to = a.required<std::string>("to");
       return local::local_rename(from, to);
     }},
    {"local_copy",
     [](A a, C) {
       auto from = a.required<std::string>("from");
       auto to = a.required<std::string>("to");
       return local::local_copy(from, to);
     }},

    // Connection profiles
    {"profiles_list", [](A, C) { return profiles::profiles_list(); }},
    {"profile_save",
     [](A a, C) {
       auto profile = a.required<profiles::Profile>("profile");
       auto secret = a.optional<platform::SecretText>("secret");
       auto migrate_secret_from = a.optional<std::string>("migrateSecretFrom");
       return profiles::profile_save(std::move(profile), std::move(secret), migrate_secret_from);
     }},
    {"profile_delete", [](A a, C) { return profiles::profile_delete(a.required<std::string>("id")); }},

    // SSH connections
    {"sftp_connect", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       ssh::ConnectParams params;
       params.host = a.required<std::string>("host");
       params.port = a.required<std::uint16_t>("port");
       params.user = a.required<std::string>("user");
       params.password = a.optional<std::string>("password");
       params.key_path = a.optional<std::string>("keyPath");
       params.key_passphrase = a.optional<std::string>("keyPassphrase");
       params.accept_new_key = a.optional<std::string>("acceptNewKey");
       params.profile_id = a.optional<std::string>("profileId");
       params.auth_method = a.optional<std::string>("authMethod");
       auto attempt_id = a.optional<std::string>("attemptId");
       auto environment = ssh::default_connect_environment();
       co_return co_await ssh::sftp_connect(c.state<ssh::ConnectionPool>(), c.state<ssh::ConnectRegistry>(),
                                            std::move(params), std::move(attempt_id), std::move(environment));
     }},
    {"connect_cancel",
     [](A a, C c) { return ssh::connect_cancel(c.state<ssh::ConnectRegistry>(), a.required<std::string>("attemptId")); }},
    {"probe_server", nullptr,
     [](CommandArgs a, CommandContext) -> asio::awaitable<Json> {
       auto host = a.required<std::string>("host");
       auto port = a.required<std::uint16_t>("port");
       co_return co_await ssh::probe_server(std::move(host), port);
     }},
    {"sftp_probe", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       co_return co_await ssh::sftp_probe(c.state<ssh::ConnectionPool>(), std::move(id), connection_events(c));
     }},
    {"sftp_disconnect", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       co_return co_await ssh::sftp_disconnect(c.state<ssh::ConnectionPool>(), std::move(id));
     }},
    {"sftp_active_connections", nullptr,
     [](CommandArgs, CommandContext c) -> asio::awaitable<Json> {
       co_return co_await ssh::sftp_active_connections(c.state<ssh::ConnectionPool>());
     }},
    {"set_idle_timeout",
     [](A a, C c) { return ssh::set_idle_timeout(c.state<ssh::IdleConfig>(), a.required<std::uint64_t>("minutes")); }},
};

}  // namespace

std::span<const CommandEntry> command_entries() { return kCommands; }

const CommandEntry* find_command(std::string_view name) {
  auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                            [name](const CommandEntry& entry) { return entry.name == name; });
  return found == std::end(kCommands) ? nullptr : &*found;
}

}  // namespace velmar::app
