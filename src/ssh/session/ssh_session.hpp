#pragma once
// One SSH connection, driven by its own owner thread: every libssh call of
// the session happens there (libssh is not thread-safe per session). Others
// post work to the owner and await the answer; they never block on it.
#include "runtime/secret_text.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmar::ssh {

struct SessionSettings {
  // Keep-alive after this long without anything from the server; the session
  // ends when more than `keepalive_count_max` go unanswered in a row.
  std::chrono::steady_clock::duration keepalive_interval = std::chrono::seconds(30);
  unsigned keepalive_count_max = 3;
  // The host-key algorithms offered, in order (comma-separated); empty keeps the library's own list.
  std::string host_key_algorithms;
};

// A failure of the SSH client; what() is its own description.
class SshError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The server's host key as presented in the key exchange.
struct ServerHostKey {
  std::string type;                // e.g. "ssh-ed25519", "ecdsa-sha2-nistp256"
  std::vector<std::uint8_t> blob;  // its wire encoding
};

// A decoded private key (libssh's), freed with the object.
class PrivateKey {
 public:
  PrivateKey() = default;
  explicit PrivateKey(void* key) : key_(key) {}
  PrivateKey(PrivateKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  PrivateKey& operator=(PrivateKey&& other) noexcept;
  PrivateKey(const PrivateKey&) = delete;
  PrivateKey& operator=(const PrivateKey&) = delete;
  ~PrivateKey();
  void* get() const { return key_; }

 private:
  void* key_ = nullptr;
};

enum class AuthOutcome { Accepted, Refused };

class SshChannel;
class SessionCore;

// What a channel is for, which decides how it meets the server's limit of session channels per connection
// (OpenSSH's MaxSessions).
enum class ChannelUse {
  // A command someone waits for (git status, a tail, a search, a cron read, a terminal): opens whenever the server
  // allows; a refusal is waited out, within the wait, while channels of ours may end meanwhile.
  command,
  // A bulk transfer's extra SFTP session: never takes the last kChannelsKeptFree channels; never waits.
  bulk,
  // The SFTP session kept with the connection: opens whenever the server allows; never waits.
  kept,
};

// Channels bulk transfers leave to commands: git status, a tail, a search and a terminal at once.
inline constexpr std::size_t kChannelsKeptFree = 4;
// OpenSSH's default MaxSessions, assumed until a refusal tells the server's own limit.
inline constexpr std::size_t kAssumedChannelLimit = 10;
// How long a command waits out refusals for a channel.
inline constexpr std::chrono::steady_clock::duration kChannelWait = std::chrono::seconds(30);

// Waits until every session's owner thread has ended (sessions released and
// freed), at most `limit`. True when none is left.
bool wait_for_session_owners(std::chrono::steady_clock::duration limit);

class SshSession : public std::enable_shared_from_this<SshSession> {
 public:
  // Takes ownership of a connected TCP socket. Nothing is sent before handshake().
  static std::shared_ptr<SshSession> start(asio::any_io_executor executor, int socket_fd, SessionSettings settings);
  // Ends the session at once without a word to the server; the owner frees it.
  ~SshSession();
  SshSession(const SshSession&) = delete;
  SshSession& operator=(const SshSession&) = delete;

  // Identification exchange and key exchange; answers the server's host key.
  asio::awaitable<ServerHostKey> handshake();
  asio::awaitable<AuthOutcome> authenticate_password(std::string user, runtime::SecretText password);
  asio::awaitable<AuthOutcome> authenticate_key(std::string user, std::shared_ptr<PrivateKey> key);

  // After authentication: a new session channel for `use`. Throws SshError.
  asio::awaitable<std::shared_ptr<SshChannel>> open_channel(ChannelUse use = ChannelUse::command,
                                                            std::chrono::steady_clock::duration wait = kChannelWait);
  // The session channels the server allows this connection, as far as known: a refusal tells.
  std::size_t channel_limit() const;
  // Session channels of ours open (or opening) now.
  std::size_t open_channels() const;

  // Sends the disconnect message (by application) and ends the session.
  void disconnect();
  // Ends the session at once, nothing sent (an abandoned attempt).
  void abort();
  // True once the session has ended: closed by either side, transport failure, keep-alive time-out.
  bool ended() const;
  // Why it ended, when it has.
  std::string end_reason() const;

  const asio::any_io_executor& executor() const { return executor_; }
  SessionCore& core() const { return *core_; }

 private:
  SshSession(asio::any_io_executor executor, std::shared_ptr<SessionCore> core);
  asio::any_io_executor executor_;
  std::shared_ptr<SessionCore> core_;
};

}  // namespace velmar::ssh
