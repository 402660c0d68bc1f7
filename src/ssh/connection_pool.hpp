#pragma once
// Pooled SSH connections by connection id, and the operations on the pool.
// The pool lock is held only for work on the map, never across a network
// wait or an event; it is taken before a connection's activity lock, never
// after. What a `take_*` removed is the caller's to close and report.
#include "runtime/async_mutex.hpp"
#include "ssh/ssh_connection.hpp"

#include <asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmar::ssh {

class ConnectionPool {
 public:
  static constexpr std::string_view kTypeName = "velmar_lib::sftp::ConnectionPool";
  using Entry = std::pair<std::string, std::shared_ptr<SshConnection>>;

  // `exec_limit`: the deadline of the commands its connections run without one of their own.
  explicit ConnectionPool(std::chrono::steady_clock::duration exec_limit = kDefaultExecLimit)
      : exec_limit_(exec_limit) {}
  std::chrono::steady_clock::duration exec_limit() const { return exec_limit_; }

  struct IdleSweep {
    std::vector<Entry> closed;                             // idle past the limit and unused: removed
    std::vector<std::pair<std::string, std::uint64_t>> held;  // idle past the limit, kept by operations in progress
  };

  // The connection or nothing, without touching it.
  asio::awaitable<std::shared_ptr<SshConnection>> find(std::string_view id);
  // Stores the connection unless `abandoned` answers true under the pool lock
  // (an attempt cancelled while it waited for the lock); answers whether it did.
  asio::awaitable<bool> insert(std::string id, std::shared_ptr<SshConnection> connection,
                               const std::function<bool()>& abandoned = {});
  asio::awaitable<std::shared_ptr<SshConnection>> remove(std::string_view id);
  asio::awaitable<std::vector<std::string>> ids();
  asio::awaitable<bool> empty();

  // Removes the connections whose session has ended.
  asio::awaitable<std::vector<Entry>> take_ended();
  // Removes the connections idle longer than `limit` that no operation holds.
  asio::awaitable<IdleSweep> take_idle(std::chrono::steady_clock::duration limit);
  // Removes everything; nothing when the lock is still held elsewhere at `deadline`.
  asio::awaitable<std::vector<Entry>> take_all(std::chrono::steady_clock::time_point deadline);
  asio::awaitable<std::vector<Entry>> take_all();

  // How many tasks wait for the pool lock (for the tests of its races).
  std::size_t lock_waiters() { return mutex_.waiting(); }
  // The pool lock itself, for tests that hold it across a race.
  asio::awaitable<runtime::AsyncMutex::Guard> lock_for_test() { return mutex_.lock(); }

 private:
  const std::chrono::steady_clock::duration exec_limit_;
  runtime::AsyncMutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<SshConnection>> connections_;  // guarded by mutex_
};

// "Connexion inconnue : {}. Reconnecte-toi."
std::string unknown_connection_error(std::string_view id);

// For a user action: refreshes the last use. Throws CommandError for an unknown id.
asio::awaitable<std::shared_ptr<SshConnection>> get_connection(ConnectionPool& pool, std::string_view id);
// For polling: leaves the last use alone.
asio::awaitable<std::shared_ptr<SshConnection>> peek_connection(ConnectionPool& pool, std::string_view id);
// The connection or nothing, without touching it.
asio::awaitable<std::shared_ptr<SshConnection>> find_connection(ConnectionPool& pool, std::string_view id);

// The new connection id, or nothing when `abandoned` answered true under the pool lock.
asio::awaitable<std::optional<std::string>> insert_connection(ConnectionPool& pool, std::string_view user,
                                                              std::string_view host, std::uint16_t port,
                                                              std::shared_ptr<sftp::SftpSession> sftp,
                                                              std::shared_ptr<SshSession> session,
                                                              const std::function<bool()>& abandoned = {});
asio::awaitable<std::shared_ptr<SshConnection>> remove_connection(ConnectionPool& pool, std::string_view id);
asio::awaitable<std::vector<std::string>> list_connection_ids(ConnectionPool& pool);

}  // namespace velmar::ssh
