#pragma once
// Pooled SSH connections by connection id, and the operations on the pool.
// The pool lock is held only for work on the map, never across a network
// wait; it is taken before a connection's activity lock, never after.
#include "runtime/async_mutex.hpp"
#include "ssh/ssh_connection.hpp"

#include <asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmar::ssh {

struct ConnectionPool {
  static constexpr std::string_view kTypeName = "velmar_lib::sftp::ConnectionPool";
  runtime::AsyncMutex mutex;
  std::unordered_map<std::string, std::shared_ptr<SshConnection>> connections;  // guarded by mutex
};

// One counter for SSH and FTP connections, so no two of one run share a number.
std::uint64_t next_connection_number();

// "Connexion inconnue : {}. Reconnecte-toi."
std::string unknown_connection_error(std::string_view id);

// For a user action: refreshes the last use. Throws CommandError for an unknown id.
asio::awaitable<std::shared_ptr<SshConnection>> get_connection(ConnectionPool& pool, std::string_view id);
// For polling: leaves the last use alone.
asio::awaitable<std::shared_ptr<SshConnection>> peek_connection(ConnectionPool& pool, std::string_view id);
// The connection or nothing, without touching it.
asio::awaitable<std::shared_ptr<SshConnection>> find_connection(ConnectionPool& pool, std::string_view id);

asio::awaitable<std::string> insert_connection(ConnectionPool& pool, std::string_view user, std::string_view host,
                                               std::uint16_t port, std::shared_ptr<sftp::SftpSession> sftp,
                                               std::shared_ptr<SshSession> session);
asio::awaitable<std::shared_ptr<SshConnection>> remove_connection(ConnectionPool& pool, std::string_view id);
asio::awaitable<std::vector<std::string>> list_connection_ids(ConnectionPool& pool);
asio::awaitable<std::vector<std::pair<std::string, std::shared_ptr<SshConnection>>>> take_all_connections(
    ConnectionPool& pool);

}  // namespace velmar::ssh
