#include "ssh/ssh_connection.hpp"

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
  return now > last_activity_ ? now - last_activity_ : std::chrono::steady_clock::duration::zero();
}

void SshConnection::set_last_activity_for_test(std::chrono::steady_clock::time_point when) {
  std::lock_guard lock(activity_mutex_);
  last_activity_ = when;
}

ConnectionLease::ConnectionLease(std::shared_ptr<SshConnection> connection) : connection_(std::move(connection)) {
  connection_->in_use_.fetch_add(1);
}

ConnectionLease::~ConnectionLease() {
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
  while (!connection.session_ended() && std::chrono::steady_clock::now() < deadline) {
    timer.expires_after(10ms);
    co_await timer.async_wait(asio::use_awaitable);
  }
}

}  // namespace velmar::ssh
