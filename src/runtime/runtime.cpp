/*
 * Runs an io_context on worker threads beside a separate blocking pool. The work guard keeps idle
 * workers inside run() until stop() releases it, stops the context and joins them, then ends the
 * pool.
 */
#include "runtime/runtime.hpp"

#include "runtime/diag.hpp"

#include <algorithm>
#include <exception>

namespace velmar::runtime {

namespace {
// hardware_concurrency may answer 0, which becomes 2; 16 cores give 8.
unsigned default_workers() { return std::clamp(std::thread::hardware_concurrency(), 2u, 8u); }
}  // namespace

Runtime::Runtime(unsigned worker_threads, unsigned blocking_threads)
    : guard_(asio::make_work_guard(io_)), blocking_(blocking_threads ? blocking_threads : default_workers()) {
  unsigned count = worker_threads ? worker_threads : default_workers();
  workers_.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    workers_.emplace_back([this] {
      // An exception leaves run() without stopping the context, so the worker enters it again; a
      // normal return ends the thread.
      for (;;) {
        try {
          io_.run();
          return;
        } catch (const std::exception& error) {
          // A task that escapes with an exception must not take the runtime down.
          diag("tâche interrompue : {}", error.what());
        }
      }
    });
  }
}

Runtime::~Runtime() { stop(); }

void Runtime::spawn(asio::awaitable<void> task) {
  asio::co_spawn(io_, std::move(task), [](std::exception_ptr error) {
    if (!error) return;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& failure) {
      diag("tâche interrompue : {}", failure.what());
    } catch (...) {
      diag("tâche interrompue");
    }
  });
}

// Must not run on a worker thread, which cannot join itself.
void Runtime::stop() {
  if (stopped_) return;
  stopped_ = true;
  guard_.reset();
  io_.stop();
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  blocking_.stop();
  blocking_.join();
}

}  // namespace velmar::runtime
