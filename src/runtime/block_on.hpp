#pragma once
// Runs a task on the runtime and blocks the calling thread until it ends.
// Only the exit path uses it; nothing the task waits for may need the caller.
#include "runtime/runtime.hpp"

#include <future>

namespace velmar::runtime {

inline void block_on(Runtime& runtime, asio::awaitable<void> task) {
  std::promise<void> finished;
  auto done = finished.get_future();
  asio::co_spawn(runtime.io(), std::move(task), [&finished](std::exception_ptr) { finished.set_value(); });
  done.wait();
}

}  // namespace velmar::runtime
