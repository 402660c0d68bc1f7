#include "ssh/connection_pool.hpp"

#include "runtime/command_error.hpp"

#include <fmt/format.h>

namespace velmar::ssh {

namespace {
std::atomic<std::uint64_t> connection_counter{1};
}

std::uint64_t next_connection_number() { return connection_counter.fetch_add(1); }

std::string unknown_connection_error(std::string_view id) {
  return fmt::format("Connexion inconnue : {}. Reconnecte-toi.", id);
}

asio::awaitable<std::shared_ptr<SshConnection>> find_connection(ConnectionPool& pool, std::string_view id) {
  auto guard = co_await pool.mutex.lock();
  if (pool.connections.empty()) co_return nullptr;
  auto found = pool.connections.find(std::string(id));
  co_return found == pool.connections.end() ? nullptr : found->second;
}

asio::awaitable<std::shared_ptr<SshConnection>> peek_connection(ConnectionPool& pool, std::string_view id) {
  auto connection = co_await find_connection(pool, id);
  if (!connection) throw CommandError(unknown_connection_error(id));
  co_return connection;
}

asio::awaitable<std::shared_ptr<SshConnection>> get_connection(ConnectionPool& pool, std::string_view id) {
  auto connection = co_await peek_connection(pool, id);
  connection->touch();  // after the pool lock is released
  co_return connection;
}

asio::awaitable<std::string> insert_connection(ConnectionPool& pool, std::string_view user, std::string_view host,
                                               std::uint16_t port, std::shared_ptr<sftp::SftpSession> sftp,
                                               std::shared_ptr<SshSession> session) {
  auto id = fmt::format("{}@{}:{}#{}", user, host, port, next_connection_number());
  auto guard = co_await pool.mutex.lock();
  pool.connections.insert_or_assign(id, std::make_shared<SshConnection>(std::move(sftp), std::move(session)));
  co_return id;
}

asio::awaitable<std::shared_ptr<SshConnection>> remove_connection(ConnectionPool& pool, std::string_view id) {
  auto guard = co_await pool.mutex.lock();
  auto found = pool.connections.find(std::string(id));
  if (found == pool.connections.end()) co_return nullptr;
  auto connection = std::move(found->second);
  pool.connections.erase(found);
  co_return connection;
}

asio::awaitable<std::vector<std::string>> list_connection_ids(ConnectionPool& pool) {
  auto guard = co_await pool.mutex.lock();
  std::vector<std::string> ids;
  ids.reserve(pool.connections.size());
  for (const auto& entry : pool.connections) ids.push_back(entry.first);
  co_return ids;
}

asio::awaitable<std::vector<std::pair<std::string, std::shared_ptr<SshConnection>>>> take_all_connections(
    ConnectionPool& pool) {
  auto guard = co_await pool.mutex.lock();
  std::vector<std::pair<std::string, std::shared_ptr<SshConnection>>> all(
      std::make_move_iterator(pool.connections.begin()), std::make_move_iterator(pool.connections.end()));
  pool.connections.clear();
  co_return all;
}

}  // namespace velmar::ssh
