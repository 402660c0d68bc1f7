/*
 * Keeps the state of one shared connection: its last use, its count of leases, and the extra SFTP
 * channels that bulk transfers open on demand. A lease raises the count for its lifetime and, on
 * ending, lowers it and stamps the time of use. Two plain mutexes guard the time and the channel
 * list, while an async mutex lets one coroutine at a time open channels.
 */
#include "ssh/ssh_connection.hpp"

#include "runtime/diag.hpp"
#include "ssh/sftp/sftp_session.hpp"
#include "ssh/sftp_channel.hpp"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace velmar::ssh {

SshConnection::SshConnection(std::shared_ptr<sftp::SftpSession> sftp, std::shared_ptr<SshSession> session,
                             std::chrono::steady_clock::duration exec_limit)
    : sftp_(std::move(sftp)),
      session_(std::move(session)),
      exec_limit_(exec_limit),
      last_activity_(std::chrono::steady_clock::now()) {}

void SshConnection::touch() {
  auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(activity_mutex_);
  last_activity_ = now;
}

std::chrono::steady_clock::duration SshConnection::idle_time() const {
  auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(activity_mutex_);
  // The clock is read before the lock, so another thread may store a later time meanwhile; the
  // result is then zero, not negative.
  return now > last_activity_ ? now - last_activity_ : std::chrono::steady_clock::duration::zero();
}

asio::awaitable<std::vector<std::shared_ptr<sftp::SftpSession>>> SshConnection::bulk_sftp(std::size_t count) {
  auto usable = [this, count] {
    std::vector<std::shared_ptr<sftp::SftpSession>> sessions{sftp_};
    std::lock_guard lock(extra_mutex_);
    // Closed extras are dropped here, so a caller is handed only sessions still open at this
    // moment.
    std::erase_if(extra_sftp_, [](const auto& extra) { return extra->closed(); });
    for (const auto& extra : extra_sftp_) {
      if (sessions.size() >= count) break;
      sessions.push_back(extra);
    }
    return sessions;
  };
  // The connection's own session counts as one: with count 3, this stays true until the list holds
  // two extras.
  auto wanted = [this, count] {
    std::lock_guard lock(extra_mutex_);
    // A connection made over a bare SFTP transport (no SSH session of ours) has no channels to add.
    return !extra_refused_ && extra_sftp_.size() + 1 < count && session_ != nullptr && !session_->ended();
  };
  // Callers who need no new channel skip the opener's queue.
  if (!wanted()) co_return usable();
  runtime::AsyncMutex::Guard guard = co_await extra_opening_.lock();
  // Tested again after the wait for the lock, since the previous opener may already have added
  // enough channels or been refused.
  while (wanted()) {
    std::shared_ptr<sftp::SftpSession> opened;
    std::optional<SftpChannelFailure> failure;
    try {
      opened = co_await open_sftp_channel(*session_, sftp_->options(), ChannelUse::bulk);
    } catch (const SftpChannelFailure& refused) {
      failure = refused;
    }
    // Taken only after the co_await: a std::mutex held across a suspension could block other
    // coroutines or be released on another thread.
    std::lock_guard lock(extra_mutex_);
    if (failure) {
      // The server's limit, or the channels kept for commands: the transfer goes on with the channels it has. A
      // channel given but no SFTP on it will not change: no more are asked for.
      if (failure->step != SftpChannelFailure::Channel) extra_refused_ = true;
      runtime::diag("canal SFTP supplémentaire non ouvert : {}", failure->text);
      break;
    }
    extra_sftp_.push_back(std::move(opened));
  }
  // The list is read afresh, because extras may have closed while others were opening.
  co_return usable();
}

std::size_t SshConnection::extra_sftp_count() const {
  std::lock_guard lock(extra_mutex_);
  return extra_sftp_.size();
}

void SshConnection::set_last_activity_for_test(std::chrono::steady_clock::time_point when) {
  std::lock_guard lock(activity_mutex_);
  last_activity_ = when;
}

ConnectionLease::ConnectionLease(std::shared_ptr<SshConnection> connection) : connection_(std::move(connection)) {
  connection_->in_use_.fetch_add(1);
}

ConnectionLease::~ConnectionLease() {
  // The defaulted move leaves the old lease's pointer null, so each acquired lease is counted down
  // once.
  if (!connection_) return;  // moved from
  connection_->in_use_.fetch_sub(1);
  connection_->touch();
}

ConnectionLease acquire_connection_lease(std::shared_ptr<SshConnection> connection) {
  return ConnectionLease(std::move(connection));
}

asio::awaitable<void> close_ssh_session(SshConnection& connection) {
  using namespace std::chrono_literals;
  connection.session().disconnect();
  auto deadline = std::chrono::steady_clock::now() + 250ms;
  asio::steady_timer timer(co_await asio::this_coro::executor);
  // The deadline is checked between waits, so the last one may run slightly past it; the function
  // returns even if the session is still open.
  while (!connection.session_ended() && std::chrono::steady_clock::now() < deadline) {
    timer.expires_after(10ms);
    co_await timer.async_wait(asio::use_awaitable);
  }
}

}  // namespace velmar::ssh
