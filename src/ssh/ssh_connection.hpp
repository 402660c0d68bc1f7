#pragma once
// A pooled SSH connection: the session, its SFTP session, when it was last
// used and how many long operations hold it. Shared by reference counting.
#include "runtime/async_mutex.hpp"
#include "ssh/session/ssh_session.hpp"

#include <asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace velmar::ssh {

namespace sftp {
class SftpSession;
}

// How long an ordinary server command may run before the runner gives up on it.
inline constexpr std::chrono::steady_clock::duration kDefaultExecLimit = std::chrono::minutes(30);

class SshConnection {
 public:
  SshConnection(std::shared_ptr<sftp::SftpSession> sftp, std::shared_ptr<SshSession> session,
                std::chrono::steady_clock::duration exec_limit = kDefaultExecLimit);
  SshConnection(const SshConnection&) = delete;
  SshConnection& operator=(const SshConnection&) = delete;

  sftp::SftpSession& sftp() const { return *sftp_; }
  const std::shared_ptr<sftp::SftpSession>& sftp_shared() const { return sftp_; }
  SshSession& session() const { return *session_; }

  // The SFTP sessions a bulk transfer spreads its work over: the connection's
  // own first, then up to `count - 1` more, each on a channel of its own (its
  // own window, its own sftp-server), opened on first need and kept with the
  // connection. They never take the last channels the server allows (they are
  // kept for commands, see ChannelUse); short of room, or refused, the caller
  // goes on with those it has. Never throws.
  asio::awaitable<std::vector<std::shared_ptr<sftp::SftpSession>>> bulk_sftp(std::size_t count);
  // How many extra SFTP channels are open now (for tests).
  std::size_t extra_sftp_count() const;

  void touch();
  std::chrono::steady_clock::duration idle_time() const;
  bool session_ended() const { return session_->ended(); }
  std::uint64_t in_use() const { return in_use_.load(); }
  // The deadline of a command run without one of its own (its pool's setting).
  std::chrono::steady_clock::duration exec_limit() const { return exec_limit_; }

  // For tests of the idle rules: pretend the last use was `ago` earlier.
  void set_last_activity_for_test(std::chrono::steady_clock::time_point when);

 private:
  friend class ConnectionLease;
  std::shared_ptr<sftp::SftpSession> sftp_;
  std::shared_ptr<SshSession> session_;
  std::chrono::steady_clock::duration exec_limit_;
  mutable std::mutex activity_mutex_;
  std::chrono::steady_clock::time_point last_activity_;
  std::atomic<std::uint64_t> in_use_{0};

  runtime::AsyncMutex extra_opening_;  // one opener at a time
  mutable std::mutex extra_mutex_;     // held only to copy or change the list
  std::vector<std::shared_ptr<sftp::SftpSession>> extra_sftp_;
  bool extra_refused_ = false;  // a channel was given but SFTP did not start on it
};

// Held by a long-running operation; while one exists the idle watchdog
// leaves the connection alone. Its end counts as use of the connection.
class ConnectionLease {
 public:
  explicit ConnectionLease(std::shared_ptr<SshConnection> connection);
  ConnectionLease(ConnectionLease&& other) noexcept = default;
  ConnectionLease& operator=(ConnectionLease&&) = delete;
  ConnectionLease(const ConnectionLease&) = delete;
  ~ConnectionLease();

  SshConnection& connection() const { return *connection_; }

 private:
  std::shared_ptr<SshConnection> connection_;
};

ConnectionLease acquire_connection_lease(std::shared_ptr<SshConnection> connection);

// Sends the disconnect message and waits up to about 250 ms for the session to end; never fails.
asio::awaitable<void> close_ssh_session(SshConnection& connection);

}  // namespace velmar::ssh
