/*
 * Keeps the open connections in a map behind an asynchronous lock and hands them out as shared
 * pointers, so a command can go on using one that has since left the map. Entries leave by
 * request, by idle time, all at once, or when their session breaks. For the last case, insert ties
 * each connection to a task that takes it out and tells the lost listener. The free functions at
 * the end work on a single connection and take its control lock themselves where they send
 * something.
 */
#include "ftp/ftp_pool.hpp"

#include "runtime/command_error.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>
#include <fmt/format.h>

namespace velmar::ftp {

void FtpPool::set_lost_listener(LostListener listener) {
  std::lock_guard lock(shared_->listener_mutex);
  shared_->lost = std::move(listener);
}

asio::awaitable<std::size_t> FtpPool::size() {
  auto guard = co_await shared_->mutex.lock();
  co_return shared_->connections.size();
}

asio::awaitable<void> FtpPool::forget_broken(std::weak_ptr<Shared> weak, std::string id) {
  auto shared = weak.lock();
  if (!shared) co_return;
  // Declared outside the locked block, so if this is the last share, the connection is destroyed
  // after the pool lock is released.
  std::shared_ptr<FtpConnection> forgotten;
  {
    auto guard = co_await shared->mutex.lock();
    // The id may meanwhile belong to a newer connection, which is why the entry goes only if it is
    // itself broken.
    auto found = shared->connections.find(id);
    // Gone already (disconnected, swept, dropped by the NOOP check): whoever took it out said so.
    if (found == shared->connections.end() || !found->second->broken()) co_return;
    forgotten = std::move(found->second);
    shared->connections.erase(found);
  }
  // Called from a copy with no lock held, so the listener may itself call into the pool.
  LostListener lost;
  {
    std::lock_guard lock(shared->listener_mutex);
    lost = shared->lost;
  }
  if (lost) lost(id);
}

asio::awaitable<void> FtpPool::insert(std::string id, std::shared_ptr<FtpConnection> connection) {
  const asio::any_io_executor executor = co_await asio::this_coro::executor;
  std::weak_ptr<Shared> weak = shared_;
  // A break can be reported on any thread, so the cleanup is started on this coroutine's executor
  // rather than run in place. The weak pointer avoids a cycle: the shared state owns the
  // connection, which owns this callback.
  connection->when_broken([executor, weak, id] { asio::co_spawn(executor, forget_broken(weak, id), asio::detached); });
  auto guard = co_await shared_->mutex.lock();
  shared_->connections.insert_or_assign(std::move(id), std::move(connection));
}

asio::awaitable<std::shared_ptr<FtpConnection>> FtpPool::find(std::string_view id) {
  auto guard = co_await shared_->mutex.lock();
  auto found = shared_->connections.find(std::string(id));
  co_return found == shared_->connections.end() ? nullptr : found->second;
}

asio::awaitable<std::shared_ptr<FtpConnection>> FtpPool::remove(std::string_view id) {
  auto guard = co_await shared_->mutex.lock();
  auto found = shared_->connections.find(std::string(id));
  if (found == shared_->connections.end()) co_return nullptr;
  auto connection = std::move(found->second);
  shared_->connections.erase(found);
  co_return connection;
}

asio::awaitable<std::vector<FtpPool::Entry>> FtpPool::snapshot() {
  auto guard = co_await shared_->mutex.lock();
  co_return std::vector<Entry>(shared_->connections.begin(), shared_->connections.end());
}

asio::awaitable<std::vector<FtpPool::Entry>> FtpPool::take_idle(std::chrono::steady_clock::duration limit) {
  auto guard = co_await shared_->mutex.lock();
  const auto now = std::chrono::steady_clock::now();
  std::vector<Entry> idle;
  auto& connections = shared_->connections;
  for (auto it = connections.begin(); it != connections.end();) {
    // Strictly longer: a connection idle for exactly `limit` stays.
    if (now - it->second->last_activity() > limit) {
      idle.emplace_back(it->first, std::move(it->second));
      // erase returns the next entry, so the loop advances here without ++it.
      it = connections.erase(it);
    } else {
      ++it;
    }
  }
  co_return idle;
}

asio::awaitable<std::vector<FtpPool::Entry>> FtpPool::take_all(std::chrono::steady_clock::time_point deadline) {
  auto guard = co_await shared_->mutex.try_lock_for(deadline - std::chrono::steady_clock::now());
  // The caller cannot tell this from an empty pool.
  if (!guard) co_return std::vector<Entry>{};
  auto& connections = shared_->connections;
  // Map keys are const, so the ids are copied while the connections are moved, leaving null
  // pointers that clear() drops.
  std::vector<Entry> all(std::make_move_iterator(connections.begin()), std::make_move_iterator(connections.end()));
  connections.clear();
  co_return all;
}

asio::awaitable<std::shared_ptr<FtpConnection>> get_ftp_connection(FtpPool& pool, std::string_view id) {
  auto connection = co_await pool.find(id);
  if (!connection) throw CommandError(fmt::format("Connexion inconnue : {}. Reconnecte-toi.", id));
  // The pool lock was released when find returned; the idle time restarts here, before the command
  // has the control lock.
  touch_ftp_connection(*connection);
  co_return connection;
}

void touch_ftp_connection(FtpConnection& connection) { connection.touch(); }

// Taking the share by value keeps the connection alive through both waits, even when the caller's
// was the last one.
asio::awaitable<void> quit_ftp_session(std::shared_ptr<FtpConnection> connection,
                                       std::chrono::steady_clock::duration lock_limit,
                                       std::chrono::steady_clock::duration reply_limit) {
  auto guard = co_await connection->control_lock().try_lock_for(lock_limit);
  if (!guard) co_return;  // a command holds it: no goodbye, the connection closes with its last share
  co_await connection->session().quit(reply_limit);
}

asio::awaitable<std::optional<bool>> probe_ftp_connection(FtpConnection& connection,
                                                          std::chrono::steady_clock::duration limit) {
  auto guard = connection.control_lock().try_lock();
  // Busy is reported as nothing, not as false, so it is not mistaken for a dead connection.
  if (!guard) co_return std::nullopt;
  co_return co_await connection.session().noop(limit);
}

}  // namespace velmar::ftp
