#pragma once
// Live tails: the server's tail following a file by name on an exec channel of its own, its
// output as "tail:data" chunks to the window that opened it, and "tail:closed" at the end.
#include "shell/stream_pump.hpp"
#include "shell/tail_registry.hpp"
#include "ssh/connection_pool.hpp"
#include "ssh/session/ssh_channel.hpp"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace velmar::shell {

class RunningTail {
 public:
  std::string connection_id;
  std::shared_ptr<ssh::SshChannel> writer;
};

// At most this many of the file's lines come first.
inline constexpr std::uint32_t kTailLinesLimit = 1000;

// "tail -n {n} -F -- '{path}' 2>&1"
std::string build_tail_command(std::string_view path, std::uint32_t lines);

// Answers "tail-{n}". A tail holds no lease: a quiet file does not keep its connection open.
asio::awaitable<Json> tail_open(ssh::ConnectionPool& pool, TailRegistry& registry, StreamEvents events,
                                std::string connection_id, std::string path, std::uint32_t lines);
Json tail_close(TailRegistry& registry, const std::string& tail_id);
// The idle watchdog's part: ends the connection's tails and tells every window at once.
void close_connection_tails(TailRegistry& registry, const StreamEvents& every_window, const std::string& connection_id);

}  // namespace velmar::shell
