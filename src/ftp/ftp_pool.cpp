#include "ftp/ftp_pool.hpp"

#include "runtime/command_error.hpp"

#include <fmt/format.h>

namespace velmar::ftp {

asio::awaitable<std::size_t> FtpPool::size() {
  auto guard = co_await mutex_.lock();
  co_return connections_.size();
}

asio::awaitable<void> FtpPool::insert(std::string id, std::shared_ptr<FtpConnection> connection) {
  auto guard = co_await mutex_.lock();
  connections_.insert_or_assign(std::move(id), std::move(connection));
}

asio::awaitable<std::shared_ptr<FtpConnection>> FtpPool::find(std::string_view id) {
  auto guard = co_await mutex_.lock();
  auto found = connections_.find(std::string(id));
  co_return found == connections_.end() ? nullptr : found->second;
}

asio::awaitable<std::shared_ptr<FtpConnection>> FtpPool::remove(std::string_view id) {
  auto guard = co_await mutex_.lock();
  auto found = connections_.find(std::string(id));
  if (found == connections_.end()) co_return nullptr;
  auto connection = std::move(found->second);
  connections_.erase(found);
  co_return connection;
}

asio::awaitable<std::vector<FtpPool::Entry>> FtpPool::snapshot() {
  auto guard = co_await mutex_.lock();
  co_return std::vector<Entry>(connections_.begin(), connections_.end());
}

asio::awaitable<std::vector<FtpPool::Entry>> FtpPool::take_idle(std::chrono::steady_clock::duration limit) {
  auto guard = co_await mutex_.lock();
  const auto now = std::chrono::steady_clock::now();
  std::vector<Entry> idle;
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (now - it->second->last_activity() > limit) {
      idle.emplace_back(it->first, std::move(it->second));
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
  co_return idle;
}

asio::awaitable<std::vector<FtpPool::Entry>> FtpPool::take_all(std::chrono::steady_clock::time_point deadline) {
  auto guard = co_await mutex_.try_lock_for(deadline - std::chrono::steady_clock::now());
  if (!guard) co_return std::vector<Entry>{};
  std::vector<Entry> all(std::make_move_iterator(connections_.begin()), std::make_move_iterator(connections_.end()));
  connections_.clear();
  co_return all;
}

asio::awaitable<std::shared_ptr<FtpConnection>> get_ftp_connection(FtpPool& pool, std::string_view id) {
  auto connection = co_await pool.find(id);
  if (!connection) throw CommandError(fmt::format("Connexion inconnue : {}. Reconnecte-toi.", id));
  touch_ftp_connection(*connection);
  co_return connection;
}

void touch_ftp_connection(FtpConnection& connection) { connection.touch(); }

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
  if (!guard) co_return std::nullopt;
  co_return co_await connection.session().noop(limit);
}

}  // namespace velmar::ftp
