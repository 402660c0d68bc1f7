#pragma once
// A channel of an SSH session as an ordered stream of messages, with sending
// through the owner thread as the channel window allows.
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmar::runtime {
template <class T>
class ReplySlot;
}

namespace velmar::ssh {

class SshSession;
class ChannelCore;

struct ChannelEvent {
  enum Kind { Data, ExtendedData, Eof, ExitStatus, ExitSignal, Close, SessionEnded };
  Kind kind = Data;
  std::string bytes;    // Data, ExtendedData
  int exit_status = 0;  // ExitStatus
  std::string signal;   // ExitSignal: the name without "SIG", e.g. "TERM"
};

class SshChannel {
 public:
  SshChannel(std::shared_ptr<SshSession> session, std::shared_ptr<ChannelCore> core);
  // Closes the channel (if still open) and frees it on the owner thread.
  ~SshChannel();
  SshChannel(const SshChannel&) = delete;
  SshChannel& operator=(const SshChannel&) = delete;

  // Requests with a reply; a refusal or a failure to send throws SshError.
  asio::awaitable<void> request_exec(std::string command);
  asio::awaitable<void> request_subsystem(std::string name);
  asio::awaitable<void> request_pty(std::string term, int columns, int rows);
  asio::awaitable<void> request_shell();
  void change_pty_size(int columns, int rows);
  // Keeps the receive window near `bytes` from now on, for a channel whose
  // reader bounds what it asks for (SFTP): the library's own window (about
  // 1.2 MB) caps a download at that much per round trip.
  void keep_receive_window(std::uint32_t bytes);

  // Queues bytes; the owner sends them, in order, as the window allows. False once closed.
  bool send(std::vector<std::uint8_t> bytes);
  // The same without a copy: `keeper` holds `bytes` alive and unchanged until they are sent.
  bool send_kept(std::shared_ptr<const void> keeper, std::span<const std::uint8_t> bytes);
  // Sends and waits until every byte is handed to the SSH layer. Throws SshError.
  // A secret (a password for sudo, say) is wiped from our buffer once sent.
  asio::awaitable<void> write(std::vector<std::uint8_t> bytes, bool secret = false);
  // The same, queued at once in call order; the slot answers an empty text once written, else the error.
  std::shared_ptr<runtime::ReplySlot<std::string>> start_write(std::vector<std::uint8_t> bytes, bool secret = false);
  void send_eof();
  void close();

  // The next message in arrival order. SessionEnded is the last one and repeats.
  asio::awaitable<ChannelEvent> next_event();
  // The same, or nothing once `limit` has passed without a message.
  asio::awaitable<std::optional<ChannelEvent>> next_event_within(std::chrono::steady_clock::duration limit);
  // Data bytes received and not yet taken by next_event (at most about ChannelCore::kReceiveBound).
  std::size_t queued_bytes() const;
  // libssh holds bytes the queue had no room for (for tests).
  bool library_keeps_bytes() const;
  // Delivers the messages on the owner thread instead (must not block);
  // messages already queued go first.
  void set_event_handler(std::function<void(ChannelEvent&&)> handler);

  SshSession& session() const { return *session_; }

 private:
  void ask_drain();
  std::shared_ptr<SshSession> session_;
  std::shared_ptr<ChannelCore> core_;
};

}  // namespace velmar::ssh
