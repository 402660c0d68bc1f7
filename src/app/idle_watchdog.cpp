/*
 * Watches the pooled SSH and FTP connections and drops those that have ended or stood idle too
 * long, with a log line and an optional event for each. idle_watchdog drives the schedule: ended
 * SSH sessions are swept in each round that finds a connection, the rest once in sweep_every such
 * rounds. The dead are taken out before the idle sweeps look, so a connection found dead is
 * reported as lost and not as idle.
 */
#include "app/idle_watchdog.hpp"

#include "runtime/diag.hpp"
#include "shell/live_tail.hpp"
#include "shell/terminal_commands.hpp"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>

namespace velmar::app {

namespace {

void log_line(const WatchdogTargets& targets, const std::string& line) {
  if (targets.log) {
    targets.log(line);
  } else {
    runtime::write_diag_line(line);
  }
}

asio::awaitable<void> timer_pause(std::chrono::steady_clock::duration length) {
  asio::steady_timer timer(co_await asio::this_coro::executor, length);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace

void close_connection_shells(AppServices& app, const std::string& connection_id) {
  auto every_window = [&app](std::string_view event, const Json& payload) { app.events.emit_all(event, payload); };
  shell::close_connection_terminal(app.state.get<shell::ShellRegistry>(), every_window, connection_id);
  shell::close_connection_tails(app.state.get<shell::TailRegistry>(), every_window, connection_id);
}

asio::awaitable<void> dead_ssh_sweep(WatchdogTargets& targets) {
  // Reported after the pool lock is released.
  for (const auto& [id, connection] : co_await targets.pool.take_ended()) {
    log_line(targets, fmt::format("connexion perdue : {}", id));
    if (targets.events) targets.events("connection:lost", id);
  }
}

asio::awaitable<void> ssh_idle_sweep(WatchdogTargets& targets) {
  // Read afresh on each sweep, so a changed limit holds from the next sweep on; zero switches idle
  // closing off.
  const std::uint64_t limit_seconds = targets.idle.seconds.load();
  if (limit_seconds == 0) co_return;
  auto sweep = co_await targets.pool.take_idle(std::chrono::seconds(limit_seconds));
  // These are past the limit but still in use: they are logged, stay open and cause no event.
  for (const auto& [id, in_use] : sweep.held) {
    log_line(targets, fmt::format("inactivité : {} maintenue par {} opération(s) en cours", id, in_use));
  }
  for (const auto& [id, connection] : sweep.closed) {
    if (targets.close_connection_shells) targets.close_connection_shells(id);
    log_line(targets, fmt::format("connexion fermée pour inactivité : {}", id));
    if (targets.events) targets.events("connection:idle-closed", id);
  }
}

asio::awaitable<void> ftp_liveness_check(WatchdogTargets& targets, std::chrono::steady_clock::duration noop_limit) {
  // Works on a snapshot, as the pool may change during the waits. The probes run one after
  // another, so three silent servers can take about 3 x 10 = 30 s with the default limit.
  auto pooled = co_await targets.ftp_pool.snapshot();
  for (auto& [id, connection] : pooled) {
    // A command holds it: the connection is in use, and the NOOP would only queue behind it.
    std::optional<bool> alive = co_await ftp::probe_ftp_connection(*connection, noop_limit);
    if (!alive || *alive) continue;
    auto removed = co_await targets.ftp_pool.remove(id);
    if (!removed) continue;  // disconnected meanwhile
    log_line(targets, fmt::format("connexion FTP perdue : {}", id));
    if (targets.events) targets.events("connection:lost", id);
  }
}

asio::awaitable<void> ftp_idle_sweep(WatchdogTargets& targets) {
  const std::uint64_t limit_seconds = targets.idle.seconds.load();
  if (limit_seconds == 0) co_return;
  // No QUIT: the control connection closes with its last share.
  auto idle = co_await targets.ftp_pool.take_idle(std::chrono::seconds(limit_seconds));
  for (const auto& [id, connection] : idle) {
    log_line(targets, fmt::format("connexion FTP fermée pour inactivité : {}", id));
    if (targets.events) targets.events("connection:idle-closed", id);
  }
}

// Both parameters are copies in the frame of this endless coroutine, and the sweeps borrow targets
// by reference. The pools and the idle setting inside it are references themselves and must
// outlive the task.
asio::awaitable<void> idle_watchdog(WatchdogTargets targets, WatchdogTimings timings) {
  Pause pause = timings.pause ? timings.pause : Pause(timer_pause);
  std::uint32_t rounds = 0;
  for (;;) {
    co_await pause(timings.round);
    const bool ssh_empty = co_await targets.pool.empty();
    const std::size_t ftp_count = co_await targets.ftp_pool.size();
    if (ssh_empty && ftp_count == 0) {
      // With the defaults an empty round adds 25 s to the next 5 s pause, so the next look comes
      // after 30 s. Such a round does not count towards sweep_every.
      co_await pause(timings.empty_extra);
      continue;
    }
    co_await dead_ssh_sweep(targets);
    // With sweep_every 6, counted rounds 1 to 5 stop here and round 6 goes on. The value must not
    // be zero, as it is the divisor.
    if (++rounds % timings.sweep_every != 0) continue;
    co_await ftp_liveness_check(targets, timings.noop_limit);
    co_await ssh_idle_sweep(targets);
    co_await ftp_idle_sweep(targets);
  }
}

}  // namespace velmar::app
