#include "app/shutdown.hpp"

#include "platform/folders.hpp"
#include "runtime/block_on.hpp"
#include "runtime/deadline.hpp"
#include "runtime/reply_slot.hpp"

#include <asio/this_coro.hpp>

#include <atomic>
#include <filesystem>

namespace velmar::app {

namespace {

asio::awaitable<void> close_ssh_connections(ssh::ConnectionPool& pool, std::chrono::steady_clock::time_point deadline) {
  // Nothing when the pool is held elsewhere past the deadline: no goodbye then.
  auto taken = co_await pool.take_all(deadline);
  if (taken.empty()) co_return;

  // All at once, so one silent server does not hold up the others.
  auto executor = co_await asio::this_coro::executor;
  auto all_closed = runtime::make_reply_slot<bool>(executor);
  auto left = std::make_shared<std::atomic<std::size_t>>(taken.size());
  for (auto& [id, connection] : taken) {
    asio::co_spawn(
        executor,
        [connection]() -> asio::awaitable<void> { co_await ssh::close_ssh_session(*connection); },
        [left, all_closed](std::exception_ptr) {
          if (left->fetch_sub(1) == 1) all_closed->set(true);
        });
  }
  co_await all_closed->wait();
}

}  // namespace

asio::awaitable<void> close_all_connections(ssh::ConnectionPool& pool, ftp::FtpPool& /*ftp_pool*/,
                                            std::chrono::steady_clock::duration limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  co_await runtime::with_deadline(close_ssh_connections(pool, deadline), limit);
}

void handle_exit(AppServices& app) {
  runtime::block_on(app.runtime, close_all_connections(app.state.get<ssh::ConnectionPool>(),
                                                       app.state.get<ftp::FtpPool>()));
  if (auto cache = platform::cache_dir()) {
    std::error_code ignored;
    std::filesystem::remove_all(*cache / "edits", ignored);
  }
}

}  // namespace velmar::app
