#pragma once
// The commands of the SSH connection layer. The command table binds their
// arguments; events go out through `ConnectionEvents`.
#include "runtime/json_read.hpp"
#include "ssh/connect_registry.hpp"
#include "ssh/connection_pool.hpp"
#include "ssh/establish_session.hpp"
#include "ssh/idle_config.hpp"

#include <asio/awaitable.hpp>

#include <functional>
#include <optional>
#include <string>

namespace velmar::ssh {

// Sends one event with a string payload to every window.
using ConnectionEvents = std::function<void(std::string_view event, const std::string& connection_id)>;

// The connection id, or CommandError (its text, or "VELMAR_CANCELLED" when cancelled).
asio::awaitable<Json> sftp_connect(ConnectionPool& pool, ConnectRegistry& registry, ConnectParams params,
                                   std::optional<std::string> attempt_id, ConnectEnvironment environment);
Json connect_cancel(ConnectRegistry& registry, const std::string& attempt_id);

asio::awaitable<Json> sftp_disconnect(ConnectionPool& pool, std::string connection_id);
asio::awaitable<Json> sftp_active_connections(ConnectionPool& pool);
Json set_idle_timeout(IdleConfig& config, std::uint64_t minutes);

struct ProbeOptions {
  std::chrono::steady_clock::duration limit = std::chrono::seconds(5);
};
// true when the connection answers; a lost one leaves the pool with "connection:lost".
asio::awaitable<Json> sftp_probe(ConnectionPool& pool, std::string connection_id, const ConnectionEvents& events,
                                 ProbeOptions options = {});

}  // namespace velmar::ssh
