/*
 * Says goodbye to the pooled servers at exit and then purges the edit cache. handle_exit blocks on
 * close_all_connections, which starts an SSH and an FTP branch; each branch empties its pool and
 * closes what it took, one task per connection. Both levels fan out through side_by_side, and one
 * time limit covers the whole.
 */
#include "app/shutdown.hpp"
#include "edit/edit_sessions.hpp"

#include "platform/folders.hpp"
#include "runtime/block_on.hpp"
#include "runtime/deadline.hpp"
#include "runtime/reply_slot.hpp"

#include <asio/this_coro.hpp>

#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>

namespace velmar::app {

namespace {

// All at once, so one silent server does not hold up the others; ends when the last one has.
asio::awaitable<void> side_by_side(std::vector<asio::awaitable<void>> tasks) {
  // With no task nobody would ever set the slot, and the wait below would not end.
  if (tasks.empty()) co_return;
  auto executor = co_await asio::this_coro::executor;
  auto all_done = runtime::make_reply_slot<bool>(executor);
  auto left = std::make_shared<std::atomic<std::size_t>>(tasks.size());
  for (auto& task : tasks) {
    asio::co_spawn(executor, std::move(task), [left, all_done](std::exception_ptr) {
      // fetch_sub returns the count before the subtraction: three tasks see 3, 2 and 1, and the
      // one that sees 1 is the last. The exception is ignored, so a close that fails still counts
      // as finished.
      if (left->fetch_sub(1) == 1) all_done->set(true);
    });
  }
  co_await all_done->wait();
}

// Takes the shared pointer by value so that the coroutine's frame keeps the connection alive while
// close_ssh_session works on a plain reference to it.
asio::awaitable<void> close_ssh(std::shared_ptr<ssh::SshConnection> connection) {
  co_await ssh::close_ssh_session(*connection);
}

asio::awaitable<void> close_ssh_connections(ssh::ConnectionPool& pool, std::chrono::steady_clock::time_point deadline) {
  // Nothing when the pool is held elsewhere past the deadline: no goodbye then.
  auto taken = co_await pool.take_all(deadline);
  std::vector<asio::awaitable<void>> closes;
  for (auto& [id, connection] : taken) closes.push_back(close_ssh(std::move(connection)));
  co_await side_by_side(std::move(closes));
}

asio::awaitable<void> close_ftp_connections(ftp::FtpPool& pool, std::chrono::steady_clock::time_point deadline) {
  auto taken = co_await pool.take_all(deadline);
  std::vector<asio::awaitable<void>> quits;
  for (auto& [id, connection] : taken) quits.push_back(ftp::quit_ftp_session(std::move(connection)));
  co_await side_by_side(std::move(quits));
}

// Both pools side by side: a silent FTP server costs the SSH goodbyes nothing.
asio::awaitable<void> close_both(ssh::ConnectionPool& pool, ftp::FtpPool& ftp_pool,
                                 std::chrono::steady_clock::time_point deadline) {
  // An asio awaitable does nothing until it is awaited or spawned, so filling the vector starts no
  // work; side_by_side does.
  std::vector<asio::awaitable<void>> branches;
  branches.push_back(close_ssh_connections(pool, deadline));
  branches.push_back(close_ftp_connections(ftp_pool, deadline));
  co_await side_by_side(std::move(branches));
}

}  // namespace

asio::awaitable<void> close_all_connections(ssh::ConnectionPool& pool, ftp::FtpPool& ftp_pool,
                                            std::chrono::steady_clock::duration limit) {
  // The limit is used twice: as a point in time for the wait on each pool, and as a duration
  // around the whole closing, goodbyes included.
  auto deadline = std::chrono::steady_clock::now() + limit;
  auto closing = close_both(pool, ftp_pool, deadline);
  co_await runtime::with_deadline(std::move(closing), limit);
}

void handle_exit(AppServices& app) {
  runtime::block_on(app.runtime, close_all_connections(app.state.get<ssh::ConnectionPool>(),
                                                       app.state.get<ftp::FtpPool>()));
  // Comes after the blocking wait, so the connections have been closed or given up by then.
  edit::purge_edit_cache(platform::cache_dir());
}

}  // namespace velmar::app
