#pragma once
// The terminal commands: open, write, resize, close, acknowledge, and the login shell query.
#include "shell/terminal_session.hpp"

#include <chrono>
#include <cstdint>

namespace velmar::shell {

inline constexpr std::chrono::steady_clock::duration kLoginShellLimit = std::chrono::seconds(8);

// Answers the new terminal's id, "{connectionId}/t{n}"; an earlier terminal of the connection is closed.
asio::awaitable<Json> shell_open(ssh::ConnectionPool& pool, ShellRegistry& registry, ShellEvents events,
                                 std::string connection_id, std::uint16_t cols, std::uint16_t rows,
                                 std::unique_ptr<OutputSink> output);
// Queues the bytes at once, so one terminal's writes go out in the order of the calls; the
// awaitable answers once they are handed to the SSH layer. Throws "Terminal inconnu : {}" at once.
asio::awaitable<Json> shell_write(ShellRegistry& registry, const std::string& terminal_id, std::string data);
asio::awaitable<Json> shell_resize(ShellRegistry& registry, std::string terminal_id, std::uint16_t cols,
                                   std::uint16_t rows);
Json shell_close(ShellRegistry& registry, const std::string& terminal_id);
Json shell_ack(ShellRegistry& registry, const std::string& terminal_id, std::uint64_t bytes);
// The idle watchdog's part: closes the connection's terminal and announces it at once.
void close_connection_terminal(ShellRegistry& registry, const ShellEvents& events, const std::string& connection_id);

asio::awaitable<Json> shell_login_shell(ssh::ConnectionPool& pool, std::string connection_id,
                                        std::chrono::steady_clock::duration limit = kLoginShellLimit);

}  // namespace velmar::shell
