// Bindings of the external edit sessions.
#include "app/command_table.hpp"
#include "edit/edit_sessions.hpp"
#include "platform/folders.hpp"
#include "platform/opener.hpp"
#include "runtime/reply_slot.hpp"

#include <asio/this_coro.hpp>

namespace velmar::app {

namespace {

// GIO and spawning belong to the main thread.
asio::awaitable<std::string> open_editor_on_main_thread(AppServices* app, std::string path, std::string editor) {
  // The slot is shared by the posted task and this coroutine: the lambda captures its own copy,
  // the main thread fills it, and the coroutine suspends in wait() without blocking its thread.
  auto slot = runtime::make_reply_slot<std::string>(co_await asio::this_coro::executor);
  // The strings are moved into the closure because the task may run after this statement has
  // returned.
  app->main_thread.post([slot, path = std::move(path), editor = std::move(editor)] {
    slot->set(platform::open_in_editor(path, editor));
  });
  co_return co_await slot->wait();
}

// The callbacks capture the app pointer by value, not the context, so they outlive the handler's
// CommandContext but must not be used after the AppServices is gone.
edit::EditEnvironment edit_environment(const CommandContext& c) {
  AppServices* app = c.app;
  edit::EditEnvironment environment;
  environment.pool = &c.state<ssh::ConnectionPool>();
  environment.registry = &c.state<edit::EditRegistry>();
  environment.blocking = &app->runtime.blocking_pool();
  environment.emit_all = [app](std::string_view event, const Json& payload) { app->events.emit_all(event, payload); };
  environment.open_editor = [app](std::string path, std::string editor) {
    // The strings go into the coroutine's by-value parameters, so they stay alive in its frame
    // while it waits for the main thread.
    return open_editor_on_main_thread(app, std::move(path), std::move(editor));
  };
  environment.cache_dir = [] { return platform::cache_dir(); };
  return environment;
}

// Both entries leave the sync handler null, so is_sync() is false. The lambdas capture nothing,
// which lets them convert to AsyncHandler.
const CommandEntry kCommands[] = {
    {"edit_open", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto connection_id = a.required<std::string>("connectionId");
       auto remote_path = a.required<std::string>("remotePath");
       // Stays an optional, so a call that names no opener reaches edit_open as such.
       auto opener = a.optional<std::string>("opener");
       edit::EditEnvironment environment = edit_environment(c);  // a named local: GCC 12 and co_await temporaries
       co_return co_await edit::edit_open(std::move(environment), std::move(connection_id), std::move(remote_path),
                                          std::move(opener));
     }},
    {"edit_stop", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto edit_id = a.required<std::string>("editId");
       edit::EditEnvironment environment = edit_environment(c);
       co_return co_await edit::edit_stop(std::move(environment), std::move(edit_id));
     }},
};

}  // namespace

// The array has static storage, so the span stays valid for the whole run.
std::span<const CommandEntry> edit_command_entries() { return kCommands; }

}  // namespace velmar::app
