#pragma once
// Internals of an SSH session: the owner thread, its task queue and the
// channel records. Everything that touches libssh runs on the owner thread.
#include "ssh/session/ssh_channel.hpp"
#include "ssh/session/ssh_session.hpp"

#include "runtime/thread_checker.hpp"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace velmar::runtime {
template <class T>
class ReplySlot;
}

namespace velmar::ssh {

class SessionCore;

// Bytes queued for the server: owned by the queue, or kept alive by their owner (`keeper`)
// and sent from where they are.
struct OutgoingBytes {
  std::vector<std::uint8_t> owned;
  std::shared_ptr<const void> keeper;
  std::span<const std::uint8_t> kept;
  const std::uint8_t* data() const { return keeper ? kept.data() : owned.data(); }
  std::size_t size() const { return keeper ? kept.size() : owned.size(); }
};

// One channel's state. Fields marked "owner" are touched only on the owner thread.
//
// The receive queue is bounded: past kReceiveBound bytes of data the data callback consumes nothing, so
// libssh keeps the bytes in its own buffer and, counting them, grants the server no more window. Once the
// queue has gone down to half the bound, the owner drains what libssh kept (`SessionCore::drain_channel`).
class ChannelCore {
 public:
  static constexpr std::size_t kReceiveBound = 1024 * 1024;

  explicit ChannelCore(SessionCore& session) : session_(session) {}

  // Called on the owner thread for each message from libssh.
  void deliver(ChannelEvent&& event);
  // How many of `offered` bytes of data the queue takes now; fewer than offered marks the
  // rest as kept by libssh (owner).
  std::size_t accept(std::size_t offered);
  // Whether a handler takes every byte as it comes, so libssh never keeps any (owner).
  bool takes_everything() const { return static_cast<bool>(handler_); }
  // The server closed the channel; the close waits behind the bytes libssh still keeps (owner).
  void remote_close();
  // Queue side, any thread. `drain` is set when libssh keeps bytes and the queue has room for them again.
  bool pop(ChannelEvent& out, std::shared_ptr<runtime::ReplySlot<bool>> waiter_if_empty, bool& drain);
  std::size_t queued_bytes() const;
  // libssh holds bytes the queue had no room for (for tests).
  bool library_keeps_bytes() const;
  // The owner's drain of what libssh kept: begin, then end once libssh holds nothing more.
  void begin_drain();
  void end_drain(bool kept_more);
  void set_handler(std::function<void(ChannelEvent&&)> handler);  // owner
  // Answers every write() still waiting with `error` and drops what is unsent.
  void fail_writes(const std::string& error);  // owner

  // owner
  ssh_channel channel = nullptr;
  ssh_channel_callbacks_struct callbacks{};
  std::deque<OutgoingBytes> outgoing;
  std::size_t outgoing_offset = 0;
  std::uint64_t chunks_sent_secret_mark = 0;  // chunks up to this count are wiped once sent
  std::uint64_t chunks_queued = 0;
  std::uint64_t chunks_sent = 0;
  // A write() is answered once every chunk up to its mark has been handed to libssh.
  struct WriteWaiter {
    std::uint64_t mark;
    std::shared_ptr<runtime::ReplySlot<std::string>> slot;  // empty text: written
  };
  std::deque<WriteWaiter> write_waiters;
  bool eof_wanted = false;
  bool eof_sent = false;
  bool close_wanted = false;
  bool remote_closed = false;
  bool released = false;
  std::uint32_t wanted_window = 0;          // 0: the library's own window
  std::uint64_t received_since_growth = 0;  // data bytes since the window was last grown

  ChannelUse use = ChannelUse::command;
  std::atomic<bool> closed{false};        // the channel is gone: nothing more can be sent
  std::atomic<bool> close_called{false};  // close() was asked for: callers may send no more

 private:
  SessionCore& session_;
  mutable std::mutex mutex_;
  std::deque<ChannelEvent> queue_;
  std::size_t queued_bytes_ = 0;  // data bytes in queue_
  bool kept_by_library_ = false;  // libssh holds bytes that the queue had no room for
  bool draining_ = false;
  bool drain_asked_ = false;
  bool close_deferred_ = false;
  bool ended_ = false;
  std::shared_ptr<runtime::ReplySlot<bool>> waiter_;
  std::function<void(ChannelEvent&&)> handler_;
};

class SessionCore : public std::enable_shared_from_this<SessionCore> {
 public:
  SessionCore(int socket_fd, SessionSettings settings);
  ~SessionCore();

  void start_thread();
  // Runs `task` on the owner thread. Tasks posted after the owner stopped run
  // at once on the caller's thread with `stopped()` true, so they can fail.
  void post(std::function<void()> task);
  // A libssh call that answers SSH_AGAIN is retried after each round of I/O
  // until it answers otherwise (returns true when done).
  void add_pending(std::function<bool()> step);  // owner

  void request_stop();  // the handle went away
  void abort();         // any thread: end at once
  bool ended() const { return ended_.load(); }
  std::string end_reason() const;
  bool stopped() const { return stopped_.load(); }

  // owner
  ssh_session session = nullptr;
  bool serving = false;  // authenticated: non-blocking I/O loop with channels
  void begin_serving();
  void end_session(std::string reason);  // marks ended, tells every channel
  void flush_channel(ChannelCore& channel);
  // Grows the channel's receive window back to its wanted size.
  void grow_window(ChannelCore& channel);
  // Moves the bytes that libssh kept for a full queue into it, then a deferred close.
  void drain_channel(const std::shared_ptr<ChannelCore>& channel);
  void register_channel(std::shared_ptr<ChannelCore> channel);
  // libssh freed the channels (a disconnect): drop our pointers to them.
  void forget_channels();
  void release_channel(const std::shared_ptr<ChannelCore>& channel);
  // Channels registered now, and those among them for `use` other than `except` (owner).
  std::size_t channel_count() const { return channels_.size(); }
  std::size_t channels_for(ChannelUse use, const ChannelCore* except) const;
  // The server's limit of session channels as far as known; lowered by a refusal (any thread reads it).
  std::atomic<std::size_t> channel_limit{kAssumedChannelLimit};
  std::atomic<std::size_t> open_channels{0};
  // When a command's channel last went (owner): the server may not have counted it out yet.
  std::chrono::steady_clock::time_point command_channel_released{};
  std::string last_error() const;
  bool fd_given_to_libssh = false;

 private:
  void run();
  void run_tasks();
  void serve_once(bool tasks_queued);  // with tasks queued, polls without waiting
  void check_keepalive();
  void teardown();
  int poll_timeout_ms() const;

  SessionSettings settings_;
  int event_fd_ = -1;
  int socket_fd_ = -1;
  int abort_fd_ = -1;  // a duplicate of the socket, only for shutdown() from other threads
  std::mutex abort_mutex_;

  std::mutex tasks_mutex_;
  std::vector<std::function<void()>> tasks_;
  bool stop_requested_ = false;  // guarded by tasks_mutex_

  std::atomic<bool> ended_{false};
  std::atomic<bool> stopped_{false};
  mutable std::mutex reason_mutex_;
  std::string end_reason_;

  // owner
  ssh_event event_ = nullptr;
  ssh_counter_struct socket_counter_{};
  std::uint64_t last_in_bytes_ = 0;
  // Set when a round's own calls read from the socket: what they read waits in libssh's buffers, where the next
  // poll cannot see it.
  bool read_outside_poll_ = false;
  std::chrono::steady_clock::time_point last_heard_;
  std::chrono::steady_clock::time_point last_keepalive_;
  unsigned unanswered_keepalives_ = 0;
  std::list<std::function<bool()>> pending_;
  std::vector<std::shared_ptr<ChannelCore>> channels_;
  std::shared_ptr<SessionCore> self_;  // kept by the owner thread while it runs

 public:
  // Bound while the owner thread runs; before it starts and once it has
  // stopped, a caller's own thread does the owner's work.
  runtime::ThreadChecker owner_thread;
};

}  // namespace velmar::ssh
