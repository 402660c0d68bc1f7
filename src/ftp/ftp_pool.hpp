#pragma once
// Pooled FTP and FTPS connections by connection id. The pool lock is held
// only for work on the map, never across a network wait, and never together
// with a connection's control lock.
#include "ftp/ftp_session.hpp"
#include "runtime/async_mutex.hpp"

#include <asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmar::ftp {

// One pooled session: the client behind the control lock, and the last time it was used.
class FtpConnection {
 public:
  explicit FtpConnection(std::unique_ptr<FtpSession> session)
      : session_(std::move(session)), last_activity_(std::chrono::steady_clock::now()) {
    if (session_) session_->on_break([this] { report_break(); });
  }

  // Whoever holds it owns the command stream.
  runtime::AsyncMutex& control_lock() { return control_lock_; }
  // Only under the control lock.
  FtpSession& session() { return *session_; }

  void touch() {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(activity_mutex_);
    last_activity_ = now;
  }
  std::chrono::steady_clock::time_point last_activity() {
    std::lock_guard lock(activity_mutex_);
    return last_activity_;
  }
  // For tests of the idle sweep.
  void set_last_activity(std::chrono::steady_clock::time_point when) {
    std::lock_guard lock(activity_mutex_);
    last_activity_ = when;
  }

  // Whether its session broke (a time-out, a failed control connection); on any thread.
  bool broken() const { return broken_.load(); }
  // Called once when the session breaks (the pool's, which then forgets the connection).
  void when_broken(std::function<void()> listener) {
    std::lock_guard lock(activity_mutex_);
    break_listener_ = std::move(listener);
  }

 private:
  void report_break() {
    broken_.store(true);
    std::function<void()> listener;
    {
      std::lock_guard lock(activity_mutex_);
      listener = break_listener_;
    }
    if (listener) listener();
  }

  runtime::AsyncMutex control_lock_;
  std::unique_ptr<FtpSession> session_;
  std::mutex activity_mutex_;
  std::chrono::steady_clock::time_point last_activity_;  // guarded by activity_mutex_
  std::function<void()> break_listener_;                 // guarded by activity_mutex_
  std::atomic<bool> broken_ = false;
};

class FtpPool {
 public:
  static constexpr std::string_view kTypeName = "velmar_lib::ftp::FtpPool";
  using Entry = std::pair<std::string, std::shared_ptr<FtpConnection>>;
  // Told the id of a pooled connection that broke, once it has left the pool.
  using LostListener = std::function<void(const std::string& id)>;

  // `timings`: the limits of the sessions its connects open.
  explicit FtpPool(FtpTimings timings = {}) : timings_(timings), shared_(std::make_shared<Shared>()) {}
  const FtpTimings& timings() const { return timings_; }

  void set_lost_listener(LostListener listener);

  asio::awaitable<std::size_t> size();
  // A connection whose session breaks leaves the pool at once and goes to the lost listener, so the next command
  // on its id meets "Connexion inconnue" rather than its old failure.
  asio::awaitable<void> insert(std::string id, std::shared_ptr<FtpConnection> connection);
  asio::awaitable<std::shared_ptr<FtpConnection>> find(std::string_view id);
  asio::awaitable<std::shared_ptr<FtpConnection>> remove(std::string_view id);
  // A copy of every entry.
  asio::awaitable<std::vector<Entry>> snapshot();
  // Removes the connections unused for longer than `limit`.
  asio::awaitable<std::vector<Entry>> take_idle(std::chrono::steady_clock::duration limit);
  // Removes everything; nothing when the lock is still held elsewhere at `deadline`.
  asio::awaitable<std::vector<Entry>> take_all(std::chrono::steady_clock::time_point deadline);

 private:
  // Shared with the connections' break listeners, which may outlive the pool.
  struct Shared {
    runtime::AsyncMutex mutex;
    std::unordered_map<std::string, std::shared_ptr<FtpConnection>> connections;  // guarded by mutex
    std::mutex listener_mutex;
    LostListener lost;  // guarded by listener_mutex
  };
  static asio::awaitable<void> forget_broken(std::weak_ptr<Shared> shared, std::string id);

  const FtpTimings timings_;
  std::shared_ptr<Shared> shared_;
};

// "Connexion inconnue : {}. Reconnecte-toi." for an unknown id; a hit counts as use.
asio::awaitable<std::shared_ptr<FtpConnection>> get_ftp_connection(FtpPool& pool, std::string_view id);
void touch_ftp_connection(FtpConnection& connection);

// QUIT: at most 400 ms for the control lock, then at most 400 ms for the reply. Never fails.
asio::awaitable<void> quit_ftp_session(std::shared_ptr<FtpConnection> connection,
                                       std::chrono::steady_clock::duration lock_limit = std::chrono::milliseconds(400),
                                       std::chrono::steady_clock::duration reply_limit = std::chrono::milliseconds(400));

// NOOP under the control lock, tried without waiting: nothing when a command holds it, else whether 200 came
// within `limit`.
asio::awaitable<std::optional<bool>> probe_ftp_connection(FtpConnection& connection,
                                                          std::chrono::steady_clock::duration limit);

}  // namespace velmar::ftp
