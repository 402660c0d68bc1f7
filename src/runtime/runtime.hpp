#pragma once
// The asynchronous runtime: an io_context on worker threads for commands and
// background tasks, and a separate pool for blocking work.
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

#include <thread>
#include <vector>

namespace velmar::runtime {

class Runtime {
 public:
  explicit Runtime(unsigned worker_threads = 0, unsigned blocking_threads = 0);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::io_context& io() { return io_; }
  asio::any_io_executor executor() { return io_.get_executor(); }
  asio::thread_pool& blocking_pool() { return blocking_; }

  // Starts a task; nobody keeps a handle to it.
  void spawn(asio::awaitable<void> task);

  // Stops the workers and joins them; idempotent.
  void stop();

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  asio::thread_pool blocking_;
  std::vector<std::thread> workers_;
  bool stopped_ = false;
};

}  // namespace velmar::runtime
