#pragma once
// The crontab of the connection's user, the cron environment probe and the task logs, each one
// server command through the runner. The reads are polls: they leave the connection's last use
// alone and give up after kCronPollLimit, so a hung one cannot pile up channels.
#include "runtime/json_read.hpp"
#include "shell/cron_probe.hpp"
#include "ssh/command_runner.hpp"
#include "ssh/connection_pool.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmar::shell {

inline constexpr std::chrono::steady_clock::duration kCronPollLimit = std::chrono::seconds(30);
// The largest crontab read whole, in bytes as the server sent them.
inline constexpr std::size_t kCrontabLimit = 65'535;
inline constexpr std::uint32_t kCronTailLinesLimit = 5'000;

// The answer of "crontab -l": the text (raw bytes through decode_text) when it is known whole;
// "" for no crontab; CommandError when it is too long or the read was cut.
std::string crontab_from_listing(const ssh::ExecResult& result);

std::string build_cron_scan_command(std::string_view dir);
std::string build_cron_tail_command(std::string_view path, std::uint32_t lines);

asio::awaitable<Json> cron_list(ssh::ConnectionPool& pool, std::string connection_id,
                                std::chrono::steady_clock::duration limit = kCronPollLimit);
// `content` is the page's text: raw-byte characters go back to their bytes.
asio::awaitable<Json> cron_write(ssh::ConnectionPool& pool, std::string connection_id, std::string content);
asio::awaitable<Json> cron_status(ssh::ConnectionPool& pool, std::string connection_id,
                                  std::chrono::steady_clock::duration limit = kCronPollLimit);
asio::awaitable<Json> cron_scan(ssh::ConnectionPool& pool, std::string connection_id, std::string dir,
                                std::chrono::steady_clock::duration limit = kCronPollLimit);
asio::awaitable<Json> cron_tail(ssh::ConnectionPool& pool, std::string connection_id, std::string path,
                                std::uint32_t lines, std::chrono::steady_clock::duration limit = kCronPollLimit);

}  // namespace velmar::shell
