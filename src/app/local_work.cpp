/*
 * Hands a copy or removal job to the blocking pool and answers its JSON to the command that awaits
 * it. Without a progress id the job gets an empty watch. With one, the watch links it to a cancel
 * flag in the transfers' registry and to paced events for the asking window. The flag is
 * registered before the job is started and unregistered once it has ended, by an answer or by an
 * exception.
 */
#include "app/local_work.hpp"

#include "runtime/blocking_job.hpp"
#include "transfer/transfer_progress.hpp"
#include "transfer/transfer_registry.hpp"

#include <atomic>
#include <exception>
#include <memory>

namespace velmar::app {

Json local_progress_json(const std::string& id, const local::LocalProgress& progress) {
  Json payload = Json::object();
  payload["id"] = id;
  payload["entries"] = progress.entries;
  payload["entriesTotal"] = progress.entries_total;
  payload["bytes"] = progress.bytes;
  payload["bytesTotal"] = progress.bytes_total;
  return payload;
}

asio::awaitable<Json> run_local_work(CommandContext context, std::optional<std::string> progress_id, LocalJob job) {
  asio::thread_pool& pool = context.app->runtime.blocking_pool();
  if (!progress_id) {
    auto plain = [job = std::move(job)] { return job(local::LocalWatch{}); };
    auto running = runtime::run_blocking(pool, std::move(plain));
    co_return co_await std::move(running);
  }
  // The transfers' registry holds the flag, so the page stops this with the command it stops transfers with.
  auto& registry = context.state<transfer::TransferRegistry>();
  const std::string id = *progress_id;
  transfer::CancelFlag flag = registry.register_transfer(id);
  auto pacer = std::make_shared<transfer::ProgressPacer>(transfer::steady_transfer_clock());
  // Held by shared pointer because std::function copies its captures and an atomic cannot be
  // copied; the copies of the watch thus share one "first report" state.
  auto first = std::make_shared<std::atomic<bool>>(true);
  AppServices* app = context.app;
  local::LocalWatch watch;
  watch.progress = [app, label = context.window_label, id, pacer, first](const local::LocalProgress& progress) {
    // exchange(false) yields true once, so the first report goes out without asking the pacer;
    // later ones are dropped unless due() agrees.
    if (!first->exchange(false) && !pacer->due()) return;
    app->events.emit_to(label, "local:progress", local_progress_json(id, progress));
  };
  watch.cancelled = [flag] { return flag->load(); };
  auto watched = [job = std::move(job), watch = std::move(watch)] { return job(watch); };
  auto running = runtime::run_blocking(pool, std::move(watched));
  // Keeps the job's exception so that the one unregister call below serves both outcomes; the
  // command then gets the original error.
  std::exception_ptr failure;
  Json answer;
  try {
    answer = co_await std::move(running);
  } catch (...) {
    failure = std::current_exception();
  }
  registry.unregister_transfer(id, flag);
  if (failure) std::rethrow_exception(failure);
  co_return answer;
}

}  // namespace velmar::app
