#include "app/idle_watchdog.hpp"

#include "runtime/diag.hpp"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace velmar::app {

asio::awaitable<void> dead_ssh_sweep(WatchdogTargets& targets) {
  auto guard = co_await targets.pool.mutex.lock();
  std::vector<std::string> ended;
  for (const auto& [id, connection] : targets.pool.connections) {
    if (connection->session_ended()) ended.push_back(id);
  }
  for (const auto& id : ended) {
    targets.pool.connections.erase(id);
    runtime::diag("connexion perdue : {}", id);
    if (targets.events) targets.events("connection:lost", id);
  }
}

asio::awaitable<void> ssh_idle_sweep(WatchdogTargets& targets) {
  const std::uint64_t limit_seconds = targets.idle.seconds.load();
  if (limit_seconds == 0) co_return;
  const auto limit = std::chrono::seconds(limit_seconds);
  std::vector<std::string> closed;
  {
    auto guard = co_await targets.pool.mutex.lock();
    for (const auto& [id, connection] : targets.pool.connections) {
      if (connection->idle_time() <= limit) continue;
      std::uint64_t in_use = connection->in_use();
      if (in_use == 0) {
        closed.push_back(id);
      } else {
        runtime::diag("inactivité : {} maintenue par {} opération(s) en cours", id, in_use);
      }
    }
    for (const auto& id : closed) targets.pool.connections.erase(id);
  }
  for (const auto& id : closed) {
    if (targets.close_connection_shells) targets.close_connection_shells(id);
    runtime::diag("connexion fermée pour inactivité : {}", id);
    if (targets.events) targets.events("connection:idle-closed", id);
  }
}

asio::awaitable<void> idle_watchdog(WatchdogTargets targets, WatchdogTimings timings) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  std::uint32_t rounds = 0;
  for (;;) {
    timer.expires_after(timings.round);
    co_await timer.async_wait(asio::use_awaitable);
    bool ssh_empty = false;
    std::size_t ftp_count = 0;
    {
      auto guard = co_await targets.pool.mutex.lock();
      ssh_empty = targets.pool.connections.empty();
    }
    {
      auto guard = co_await targets.ftp_pool.mutex.lock();
      ftp_count = targets.ftp_pool.connections.size();
    }
    if (ssh_empty && ftp_count == 0) {
      timer.expires_after(timings.empty_extra);
      co_await timer.async_wait(asio::use_awaitable);
      continue;
    }
    co_await dead_ssh_sweep(targets);
    if (++rounds % timings.sweep_every != 0) continue;
    co_await ssh_idle_sweep(targets);
  }
}

}  // namespace velmar::app
