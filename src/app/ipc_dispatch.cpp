#include "app/command_table.hpp"

#include <exception>

namespace velmar::app {
namespace {

CommandOutcome failure(std::string text) { return CommandOutcome{false, nullptr, std::move(text)}; }

asio::awaitable<void> run_async(asio::awaitable<Json> task, Responder respond) {
  CommandOutcome outcome;
  try {
    outcome.value = co_await std::move(task);
  } catch (const std::exception& error) {
    outcome = failure(error.what());
  } catch (...) {
    outcome = failure("erreur inconnue");
  }
  respond(std::move(outcome));
}

}  // namespace

bool ipc_dispatch(AppServices& app, CommandCall call) {
  const CommandEntry* entry = find_command(call.name);
  if (entry == nullptr) return false;
  CommandContext context{&app, std::move(call.window_label)};
  CommandArgs args(std::move(call.name), std::move(call.args), std::move(call.secrets));
  if (entry->is_sync()) {
    CommandOutcome outcome;
    try {
      outcome.value = entry->sync(args, context);
    } catch (const std::exception& error) {
      outcome = failure(error.what());
    }
    call.respond(std::move(outcome));
    return true;
  }
  // The handler is called here, on the main thread in call order, and runs on the runtime from its
  // first suspension: what it does before that (queueing a terminal's input) keeps the page's order.
  asio::awaitable<Json> task;
  try {
    task = entry->async(std::move(args), std::move(context));
  } catch (const std::exception& error) {
    call.respond(failure(error.what()));
    return true;
  }
  app.runtime.spawn(run_async(std::move(task), std::move(call.respond)));
  return true;
}

}  // namespace velmar::app
