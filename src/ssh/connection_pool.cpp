/*
 * Keeps the open connections in one map behind an asynchronous lock. Each pool method takes the
 * lock, works on the map without waiting further, and releases it as its guard goes out of scope.
 * The `take_*` methods and `remove` move connections out to the caller, so closing them happens
 * outside the lock. The free functions add what lies around the map: the error for an unknown id,
 * the refresh of the last use and the making of new ids.
 */
#include "ssh/connection_pool.hpp"

#include "runtime/command_error.hpp"
#include "runtime/connection_number.hpp"

#include <fmt/format.h>

namespace velmar::ssh {

std::string unknown_connection_error(std::string_view id) {
  return fmt::format("Connexion inconnue : {}. Reconnecte-toi.", id);
}

asio::awaitable<std::shared_ptr<SshConnection>> ConnectionPool::find(std::string_view id) {
  auto guard = co_await mutex_.lock();
  // Spares building the key string when there is nothing to search.
  if (connections_.empty()) co_return nullptr;
  auto found = connections_.find(std::string(id));
  co_return found == connections_.end() ? nullptr : found->second;
}

asio::awaitable<bool> ConnectionPool::insert(std::string id, std::shared_ptr<SshConnection> connection,
                                             const std::function<bool()>& abandoned) {
  auto guard = co_await mutex_.lock();
  // Asked under the lock, with no wait between the answer and the insertion, so an attempt given
  // up while queuing for the lock is not stored. An empty function means the attempt cannot be
  // abandoned.
  if (abandoned && abandoned()) co_return false;
  connections_.insert_or_assign(std::move(id), std::move(connection));
  co_return true;
}

asio::awaitable<std::shared_ptr<SshConnection>> ConnectionPool::remove(std::string_view id) {
  auto guard = co_await mutex_.lock();
  auto found = connections_.find(std::string(id));
  if (found == connections_.end()) co_return nullptr;
  // The pointer is moved out before the erase, which would otherwise drop the pool's share and
  // invalidate the iterator.
  auto connection = std::move(found->second);
  connections_.erase(found);
  co_return connection;
}

asio::awaitable<std::vector<std::string>> ConnectionPool::ids() {
  auto guard = co_await mutex_.lock();
  std::vector<std::string> ids;
  ids.reserve(connections_.size());
  for (const auto& entry : connections_) ids.push_back(entry.first);
  co_return ids;
}

asio::awaitable<bool> ConnectionPool::empty() {
  auto guard = co_await mutex_.lock();
  co_return connections_.empty();
}

asio::awaitable<std::vector<ConnectionPool::Entry>> ConnectionPool::take_ended() {
  std::vector<Entry> ended;
  auto guard = co_await mutex_.lock();
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (it->second->session_ended()) {
      ended.emplace_back(it->first, std::move(it->second));
      // `erase` returns the next element, so the loop advances either here or by `++it`, not both.
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
  co_return ended;
}

asio::awaitable<ConnectionPool::IdleSweep> ConnectionPool::take_idle(std::chrono::steady_clock::duration limit) {
  IdleSweep sweep;
  auto guard = co_await mutex_.lock();
  for (auto it = connections_.begin(); it != connections_.end();) {
    // A connection idle for exactly the limit stays. Past it, one with operations in progress is
    // reported with their count and kept, so a long transfer is not cut off for lack of user
    // activity.
    if (it->second->idle_time() <= limit) {
      ++it;
    } else if (std::uint64_t in_use = it->second->in_use(); in_use != 0) {
      sweep.held.emplace_back(it->first, in_use);
      ++it;
    } else {
      sweep.closed.emplace_back(it->first, std::move(it->second));
      it = connections_.erase(it);
    }
  }
  co_return sweep;
}

asio::awaitable<std::vector<ConnectionPool::Entry>> ConnectionPool::take_all(
    std::chrono::steady_clock::time_point deadline) {
  // Turns the point in time into the wait that remains. Without the lock the map is left
  // untouched, so an empty answer does not prove that the pool was empty.
  auto guard = co_await mutex_.try_lock_for(deadline - std::chrono::steady_clock::now());
  if (!guard) co_return std::vector<Entry>{};
  // Map keys are const, so the ids are copied while the pointers are really moved; `clear` then
  // removes the entries left with null pointers.
  std::vector<Entry> all(std::make_move_iterator(connections_.begin()), std::make_move_iterator(connections_.end()));
  connections_.clear();
  co_return all;
}

asio::awaitable<std::vector<ConnectionPool::Entry>> ConnectionPool::take_all() {
  auto guard = co_await mutex_.lock();
  std::vector<Entry> all(std::make_move_iterator(connections_.begin()), std::make_move_iterator(connections_.end()));
  connections_.clear();
  co_return all;
}

asio::awaitable<std::shared_ptr<SshConnection>> find_connection(ConnectionPool& pool, std::string_view id) {
  // No coroutine of its own: the pool's awaitable is handed on. It reads `id` only once awaited,
  // so the viewed text must live until then.
  return pool.find(id);
}

asio::awaitable<std::shared_ptr<SshConnection>> peek_connection(ConnectionPool& pool, std::string_view id) {
  auto connection = co_await pool.find(id);
  // Null never reaches the callers of this function or of `get_connection`, which builds on it.
  if (!connection) throw CommandError(unknown_connection_error(id));
  co_return connection;
}

asio::awaitable<std::shared_ptr<SshConnection>> get_connection(ConnectionPool& pool, std::string_view id) {
  auto connection = co_await peek_connection(pool, id);
  connection->touch();  // after the pool lock is released
  co_return connection;
}

asio::awaitable<std::optional<std::string>> insert_connection(ConnectionPool& pool, std::string_view user,
                                                              std::string_view host, std::uint16_t port,
                                                              std::shared_ptr<sftp::SftpSession> sftp,
                                                              std::shared_ptr<SshSession> session,
                                                              const std::function<bool()>& abandoned) {
  // The number tells apart several connections to the same account, as in "user@host:22#7" and
  // "user@host:22#8".
  auto id = fmt::format("{}@{}:{}#{}", user, host, port, runtime::next_connection_number());
  auto connection = std::make_shared<SshConnection>(std::move(sftp), std::move(session), pool.exec_limit());
  // The id is passed as a copy because it is also the answer. When the attempt was abandoned, the
  // new connection is not stored and its pointer is released with the call.
  if (!co_await pool.insert(id, std::move(connection), abandoned)) co_return std::nullopt;
  co_return id;
}

asio::awaitable<std::shared_ptr<SshConnection>> remove_connection(ConnectionPool& pool, std::string_view id) {
  return pool.remove(id);
}

asio::awaitable<std::vector<std::string>> list_connection_ids(ConnectionPool& pool) { return pool.ids(); }

}  // namespace velmar::ssh
