#pragma once
// The background task that forgets ended SSH sessions and FTP connections
// that fail a NOOP ("connection:lost") and closes connections idle past the
// user's limit ("connection:idle-closed"), unless leases hold SSH ones.
#include "app/app_services.hpp"
#include "ftp/ftp_pool.hpp"
#include "ssh/connection_pool.hpp"
#include "ssh/idle_config.hpp"
#include "ssh/ssh_commands.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace velmar::app {

using Pause = std::function<asio::awaitable<void>(std::chrono::steady_clock::duration)>;

struct WatchdogTimings {
  std::chrono::steady_clock::duration round = std::chrono::seconds(5);
  // Added to a round that finds both pools empty.
  std::chrono::steady_clock::duration empty_extra = std::chrono::seconds(25);
  std::uint32_t sweep_every = 6;  // idle sweeps run on every sixth counted round
  // NOOP and its reply, for the liveness check of FTP connections.
  std::chrono::steady_clock::duration noop_limit = std::chrono::seconds(10);
  // Waits out one pause of the schedule; empty: a steady timer. Tests step it instead.
  Pause pause;
};

struct WatchdogTargets {
  ssh::ConnectionPool& pool;
  ftp::FtpPool& ftp_pool;
  ssh::IdleConfig& idle;
  ssh::ConnectionEvents events;
  // Closes the terminal and the live tails of a connection closed for inactivity.
  std::function<void(const std::string& connection_id)> close_connection_shells;
  // Receives each log line without its prefix; empty: the "[velmar] " line.
  std::function<void(const std::string& line)> log;
};

// The terminal of a connection closed for inactivity, closed and announced ("term:closed") before the
// connection's own event.
void close_connection_shells(AppServices& app, const std::string& connection_id);

// Runs for ever (until the runtime stops).
asio::awaitable<void> idle_watchdog(WatchdogTargets targets, WatchdogTimings timings = {});

// The sweeps of a round, also used by the tests.
asio::awaitable<void> dead_ssh_sweep(WatchdogTargets& targets);
asio::awaitable<void> ssh_idle_sweep(WatchdogTargets& targets);
// NOOP on every FTP connection whose control lock is free; one that fails it is forgotten ("connection:lost").
asio::awaitable<void> ftp_liveness_check(WatchdogTargets& targets, std::chrono::steady_clock::duration noop_limit);
asio::awaitable<void> ftp_idle_sweep(WatchdogTargets& targets);

}  // namespace velmar::app
