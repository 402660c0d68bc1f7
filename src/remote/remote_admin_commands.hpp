#pragma once
// The remote pane's commands that work through the server's shell or move
// entries aside: server-side copy and permissions, privileged operations
// through sudo, the remote trash, disk usage and the system snapshot. Each
// answers JSON or throws CommandError with the French text for the page.
#include "platform/password_prompt.hpp"
#include "remote/remote_sudo_command.hpp"
#include "runtime/json_read.hpp"
#include "ssh/connection_pool.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::remote {

// cp -aT on the server; null once SFTP sees the copy.
asio::awaitable<Json> sftp_copy(ssh::ConnectionPool& pool, std::string connection_id, std::string from,
                                std::string to);
// chmod [-R] MODE on the server; null on success.
asio::awaitable<Json> sftp_chmod(ssh::ConnectionPool& pool, std::string connection_id, std::string path,
                                 std::string mode, bool recursive);

struct SudoOptions {
  // Each sudo run but the whole-tree ones (rm_dir, chmod_r), which run as long as they need.
  std::chrono::steady_clock::duration run_limit = std::chrono::seconds(30);
};
// One privileged operation; null, or "VELMAR_SUDO_CANCELLED" when no password is given.
asio::awaitable<Json> sftp_sudo(ssh::ConnectionPool& pool, std::string connection_id, SudoTask task,
                                platform::PasswordProvider& prompt, SudoOptions options = {});
// Up to 500 operations behind one prompt; one {path, ok, error} per task, in order.
asio::awaitable<Json> sftp_sudo_batch(ssh::ConnectionPool& pool, std::string connection_id,
                                      std::vector<SudoTask> tasks, platform::PasswordProvider& prompt,
                                      SudoOptions options = {});

struct TrashOptions {
  std::chrono::system_clock::time_point (*now)() = &std::chrono::system_clock::now;
};
// {path, origin}: the entry moved into the ".velmar-trash" folder beside it.
asio::awaitable<Json> sftp_trash(ssh::ConnectionPool& pool, std::string connection_id, std::string path,
                                 TrashOptions options = {});
// [{path, name, at, isDir, size}] of the trash of `dir`; [] when it cannot be read.
asio::awaitable<Json> sftp_trash_list(ssh::ConnectionPool& pool, std::string connection_id, std::string dir);
// Bytes that du counts in the trash of `dir`.
asio::awaitable<Json> sftp_trash_size(ssh::ConnectionPool& pool, std::string connection_id, std::string dir);

// The twenty largest entries of a folder as du prints them.
asio::awaitable<Json> sftp_disk_usage(ssh::ConnectionPool& pool, std::string connection_id, std::string path,
                                      std::chrono::steady_clock::duration limit = std::chrono::seconds(30));
// {df, mem, uptime, processes, os}; never counts as use of the connection.
asio::awaitable<Json> sftp_system_stats(ssh::ConnectionPool& pool, std::string connection_id,
                                        std::chrono::steady_clock::duration limit = std::chrono::seconds(15));

inline constexpr std::string_view kStatsSeparator = "@@@VELMAR@@@";
// The snapshot's output cut at each separator into its five trimmed sections.
Json system_stats_from_output(std::string_view output);

}  // namespace velmar::remote
