// Bindings of the SSH connection commands.
#include "app/command_table.hpp"
#include "app/connect_environment.hpp"

#include "ssh/banner_probe.hpp"
#include "ssh/ssh_commands.hpp"

namespace velmar::app {
namespace {

using A = const CommandArgs&;
using C = CommandContext&;

// Events of the connection layer go to every window.
ssh::ConnectionEvents connection_events(const CommandContext& context) {
  AppServices* app = context.app;
  // The payload is the bare id as a JSON string; ConnectionEvents carries ids, not Json, so the
  // conversion sits here.
  return [app](std::string_view event, const std::string& id) { app->events.emit_all(event, Json(id)); };
}

// Two forms share the table. Entries with a single function run to the end inside the call, so
// they can take references; the coroutine entries take copies, because a reference could dangle
// once they suspend.
const CommandEntry kCommands[] = {
    {"sftp_connect", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       ssh::ConnectParams params;
       params.host = a.required<std::string>("host");
       params.port = a.required<std::uint16_t>("port");
       params.user = a.required<std::string>("user");
       // The password and the key passphrase are read straight into SecretText, without a plain
       // std::string local in this handler.
       params.password = a.optional<runtime::SecretText>("password");
       params.key_path = a.optional<std::string>("keyPath");
       params.key_passphrase = a.optional<runtime::SecretText>("keyPassphrase");
       params.accept_new_key = a.optional<std::string>("acceptNewKey");
       params.profile_id = a.optional<std::string>("profileId");
       params.auth_method = a.optional<std::string>("authMethod");
       // connect_cancel uses the same ConnectRegistry with a required attemptId, so a connect sent
       // without one cannot be named by that command.
       auto attempt_id = a.optional<std::string>("attemptId");
       // Built anew for each connect. No stored secret is read at this point; the environment just
       // carries the callback that can fetch it.
       auto environment = default_connect_environment(c.app->runtime.blocking_pool());
       co_return co_await ssh::sftp_connect(c.state<ssh::ConnectionPool>(), c.state<ssh::ConnectRegistry>(),
                                            std::move(params), std::move(attempt_id), std::move(environment));
     }},
    {"connect_cancel",
     [](A a, C c) { return ssh::connect_cancel(c.state<ssh::ConnectRegistry>(), a.required<std::string>("attemptId")); }},
    {"probe_server", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto host = a.required<std::string>("host");
       auto port = a.required<std::uint16_t>("port");
       // Needs neither a connectionId nor the connection pool, so a server can be probed before
       // any connect.
       co_return co_await ssh::probe_server(c.app->runtime.blocking_pool(), std::move(host), port);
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

// kCommands has static storage, so the span may be kept.
std::span<const CommandEntry> ssh_command_entries() { return kCommands; }

}  // namespace velmar::app
