// Bindings of the terminal commands.
#include "app/command_table.hpp"
#include "app/page_channel.hpp"

#include "shell/terminal_commands.hpp"

namespace velmar::app {
namespace {

using A = const CommandArgs&;
using C = CommandContext&;

shell::ShellEvents shell_events(const CommandContext& context) {
  AppServices* app = context.app;
  return [app](std::string_view event, const Json& payload) { app->events.emit_all(event, payload); };
}

const CommandEntry kCommands[] = {
    {"shell_open", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto connection_id = a.required<std::string>("connectionId");
       auto cols = a.required<std::uint16_t>("cols");
       auto rows = a.required<std::uint16_t>("rows");
       auto output = std::make_unique<PageByteChannel>(c.app->events, c.window_label, a.channel("output"));
       co_return co_await shell::shell_open(c.state<ssh::ConnectionPool>(), c.state<shell::ShellRegistry>(),
                                            shell_events(c), std::move(connection_id), cols, rows, std::move(output));
     }},
    // Not a coroutine: the bytes are queued here, in the order of the calls.
    {"shell_write", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       return shell::shell_write(c.state<shell::ShellRegistry>(), a.required<std::string>("terminalId"),
                                 a.required<std::string>("data"));
     }},
    {"shell_resize", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("terminalId");
       auto cols = a.required<std::uint16_t>("cols");
       auto rows = a.required<std::uint16_t>("rows");
       co_return co_await shell::shell_resize(c.state<shell::ShellRegistry>(), std::move(id), cols, rows);
     }},
    {"shell_close", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       co_return shell::shell_close(c.state<shell::ShellRegistry>(), a.required<std::string>("terminalId"));
     }},
    {"shell_ack", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("terminalId");
       auto bytes = a.required<std::uint64_t>("bytes");
       co_return shell::shell_ack(c.state<shell::ShellRegistry>(), id, bytes);
     }},
    {"shell_login_shell", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       co_return co_await shell::shell_login_shell(c.state<ssh::ConnectionPool>(), std::move(id));
     }},
};

}  // namespace

std::span<const CommandEntry> shell_command_entries() { return kCommands; }

}  // namespace velmar::app
