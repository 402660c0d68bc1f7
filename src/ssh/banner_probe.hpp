#pragma once
// `probe_server`: tells whether anything answers at a host and port before a
// connection is saved or used. It connects, times the connect, reads what the
// server sends first and closes again; it sends nothing and speaks no protocol.
#include "runtime/json_read.hpp"

#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>

#include <chrono>
#include <cstdint>
#include <string>

namespace velmar::ssh {

struct ProbeLimits {
  std::chrono::steady_clock::duration connect = std::chrono::seconds(5);
  std::chrono::steady_clock::duration greeting = std::chrono::seconds(3);
};

// {"banner": text or null, "millis": connect time}; failures throw
// CommandError with the page's French text.
// Host names are resolved on `lookups`, the pool for blocking work.
asio::awaitable<Json> probe_server(asio::thread_pool& lookups, std::string host, std::uint16_t port,
                                   ProbeLimits limits = {});

}  // namespace velmar::ssh
