#pragma once
// The seven git commands on pooled SSH connections. The polled ones (status, file at HEAD) leave the connection's
// last use alone; the others count as use. None takes a lease.
#include "git/git_action.hpp"
#include "runtime/json_read.hpp"
#include "ssh/connection_pool.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace velmar::git {

asio::awaitable<Json> git_status(ssh::ConnectionPool& pool, std::string connection_id, std::string path,
                                 bool detail);
// The committed content, or null when git has none or the output came cut (nothing to compare against).
asio::awaitable<Json> git_show_head(ssh::ConnectionPool& pool, std::string connection_id, std::string root,
                                    std::string path);
asio::awaitable<Json> git_log(ssh::ConnectionPool& pool, std::string connection_id, std::string root,
                              std::uint32_t skip);
asio::awaitable<Json> git_branches(ssh::ConnectionPool& pool, std::string connection_id, std::string root);
asio::awaitable<Json> git_commit(ssh::ConnectionPool& pool, std::string connection_id, std::string root,
                                 std::string hash);
asio::awaitable<Json> git_diff(ssh::ConnectionPool& pool, std::string connection_id, std::string root,
                               std::string path, std::string side);
// `limit` replaces the action's own time limit (tests of the time-out).
asio::awaitable<Json> git_act(ssh::ConnectionPool& pool, std::string connection_id, std::string root,
                              GitAction action, std::optional<std::chrono::steady_clock::duration> limit = {});

}  // namespace velmar::git
