// Bindings of the terminal commands.
#include "app/command_table.hpp"
#include "app/page_channel.hpp"

#include "shell/cron_commands.hpp"
#include "shell/live_tail.hpp"
#include "shell/script_runs.hpp"
#include "shell/terminal_commands.hpp"

// A script's variables as the page sends them: [[name, value], ...].
template <>
struct velmar::JsonReader<velmar::shell::ScriptVars> {
  // Appends each pair without a lookup, so the order sent and repeated names are kept.
  // [["A","1"],["B","2"]] gives two variables, an empty array gives none, and one bad pair rejects
  // the whole value.
  static velmar::shell::ScriptVars read(const Json& value) {
    if (!value.is_array()) throw_invalid_type(value, "a sequence");
    velmar::shell::ScriptVars vars;
    for (const Json& pair : value) {
      if (!pair.is_array()) throw_invalid_type(pair, "a tuple of size 2");
      // Has to precede the indexing below: ["A"] stops here with length 1, and a third item is
      // refused rather than dropped.
      if (pair.size() != 2) throw_invalid_length(pair.size(), "a tuple of size 2");
      vars.emplace_back(read_json<std::string>(pair[0]), read_json<std::string>(pair[1]));
    }
    return vars;
  }
};

namespace velmar::app {
namespace {

using A = const CommandArgs&;
using C = CommandContext&;

shell::ShellEvents shell_events(const CommandContext& context) {
  AppServices* app = context.app;
  return [app](std::string_view event, const Json& payload) { app->events.emit_all(event, payload); };
}

// The events of a run or a tail go to the window that started it.
shell::StreamEvents window_events(const CommandContext& context) {
  AppServices* app = context.app;
  // The label is copied into the closure because events can keep coming after the handler has
  // returned and its context is gone.
  return [app, label = context.window_label](std::string_view event, const Json& payload) {
    app->events.emit_to(label, event, payload);
  };
}

// Each handler has the awaitable form, with null in the second slot, even where the work needs no
// wait. One that co_returns a plain call, such as shell_close, makes that call once its awaitable
// is awaited.
const CommandEntry kCommands[] = {
    {"shell_open", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       // Reading into locals first fixes the order: if several arguments are missing, connectionId
       // is the one reported. Inside a single call C++ leaves the evaluation order of the
       // arguments open.
       auto connection_id = a.required<std::string>("connectionId");
       auto cols = a.required<std::uint16_t>("cols");
       auto rows = a.required<std::uint16_t>("rows");
       // The output bytes get a channel of their own, tied to the calling window and to the
       // channel named in this request; shell_open takes sole ownership of it through the
       // unique_ptr.
       auto output = std::make_unique<PageByteChannel>(c.app->events, c.window_label, a.channel("output"));
       co_return co_await shell::shell_open(c.state<ssh::ConnectionPool>(), c.state<shell::ShellRegistry>(),
                                            shell_events(c), std::move(connection_id), cols, rows, std::move(output));
     }},
    // Not a coroutine: the bytes are queued here, in the order of the calls.
    {"shell_write", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       // The awaitable of shell_write is returned as it is. An asio coroutine starts suspended, so
       // a co_await or co_return here would put off the call until the awaitable is awaited, and
       // two quick writes "l" and "s" could then be queued in another order.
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
    {"script_run", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       shell::ScriptRequest request;
       request.connection_id = a.required<std::string>("connectionId");
       request.root = path_bytes_from_page(a.required<std::string>("root"));
       request.path = path_bytes_from_page(a.required<std::string>("path"));
       request.args = a.optional<std::string>("args");
       // A page that leaves out the flag gets false, so a rehearsal has to be asked for.
       request.rehearse = a.optional<bool>("rehearse").value_or(false);
       request.cron_path = a.optional<std::string>("cronPath");
       // Pairs are checked by the JsonReader at the top, so a malformed one throws here, before
       // script_run is called; without the argument the list is empty.
       request.vars = a.optional<shell::ScriptVars>("cronVars").value_or(shell::ScriptVars());
       co_return co_await shell::script_run(c.state<ssh::ConnectionPool>(), c.state<shell::RunRegistry>(),
                                            window_events(c), std::move(request));
     }},
    {"script_stop", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("runId");
       // Stopping needs the connection pool besides the registry and is awaited, whereas
       // script_resize goes through the registry alone.
       co_return co_await shell::script_stop(c.state<ssh::ConnectionPool>(), c.state<shell::RunRegistry>(),
                                             std::move(id));
     }},
    {"script_resize", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("runId");
       auto cols = a.required<std::uint16_t>("cols");
       auto rows = a.required<std::uint16_t>("rows");
       co_return shell::script_resize(c.state<shell::RunRegistry>(), id, cols, rows);
     }},
    {"tail_open", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto path = a.remote_path("path");
       auto lines = a.required<std::uint32_t>("lines");
       // tail_close receives the same TailRegistry and a tailId, so a later command can end a tail
       // after this handler is done.
       co_return co_await shell::tail_open(c.state<ssh::ConnectionPool>(), c.state<shell::TailRegistry>(),
                                           window_events(c), std::move(id), std::move(path), lines);
     }},
    {"tail_close", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       co_return shell::tail_close(c.state<shell::TailRegistry>(), a.required<std::string>("tailId"));
     }},
    {"cron_list", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       // The cron commands from here on get the pool but no registry and no event sink, so what
       // they have to tell comes back in the awaited answer. That also sets cron_tail apart from
       // tail_open.
       co_return co_await shell::cron_list(c.state<ssh::ConnectionPool>(), std::move(id));
     }},
    {"cron_write", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto content = a.required<std::string>("content");
       co_return co_await shell::cron_write(c.state<ssh::ConnectionPool>(), std::move(id), std::move(content));
     }},
    {"cron_status", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       co_return co_await shell::cron_status(c.state<ssh::ConnectionPool>(), std::move(id));
     }},
    {"cron_scan", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto dir = a.remote_path("dir");
       co_return co_await shell::cron_scan(c.state<ssh::ConnectionPool>(), std::move(id), std::move(dir));
     }},
    {"cron_tail", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto path = a.remote_path("path");
       auto lines = a.required<std::uint32_t>("lines");
       co_return co_await shell::cron_tail(c.state<ssh::ConnectionPool>(), std::move(id), std::move(path), lines);
     }},
};

}  // namespace

// The table has internal linkage, so other command files can use the name kCommands too; this span
// is the way to reach it from outside.
std::span<const CommandEntry> shell_command_entries() { return kCommands; }

}  // namespace velmar::app
