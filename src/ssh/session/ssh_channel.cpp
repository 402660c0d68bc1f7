#include "ssh/session/session_core.hpp"

#include "runtime/deadline.hpp"
#include "runtime/reply_slot.hpp"
#include "runtime/saturating_add.hpp"

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>

namespace velmar::ssh {

namespace {

ChannelCore& core_of(void* userdata) { return *static_cast<ChannelCore*>(userdata); }

std::string fmt_kept_free(std::size_t limit) {
  return fmt::format("les {} derniers canaux sur {} sont gardés pour les commandes", kChannelsKeptFree, limit);
}

// libssh offers everything it holds for the stream, bytes it kept earlier first; what we do not
// consume stays there and counts against the window it grants.
int on_data(ssh_session, ssh_channel, void* data, std::uint32_t length, int is_stderr, void* userdata) {
  auto& channel = core_of(userdata);
  std::size_t taken = channel.accept(length);
  if (taken == 0) return 0;
  ChannelEvent event{is_stderr ? ChannelEvent::ExtendedData : ChannelEvent::Data};
  event.bytes.assign(static_cast<const char*>(data), taken);
  channel.received_since_growth += taken;
  channel.deliver(std::move(event));
  return static_cast<int>(taken);
}

void on_eof(ssh_session, ssh_channel, void* userdata) { core_of(userdata).deliver(ChannelEvent{ChannelEvent::Eof}); }

void on_close(ssh_session, ssh_channel, void* userdata) {
  auto& channel = core_of(userdata);
  channel.remote_closed = true;
  channel.closed = true;
  channel.remote_close();
}

void on_exit_status(ssh_session, ssh_channel, int status, void* userdata) {
  ChannelEvent event{ChannelEvent::ExitStatus};
  event.exit_status = status;
  core_of(userdata).deliver(std::move(event));
}

void on_exit_signal(ssh_session, ssh_channel, const char* signal, int, const char*, const char*, void* userdata) {
  ChannelEvent event{ChannelEvent::ExitSignal};
  event.signal = signal != nullptr ? signal : "";
  core_of(userdata).deliver(std::move(event));
}

template <class T>
struct Outcome {
  std::optional<T> value;
  std::string error;
};

// Runs a libssh request that answers SSH_AGAIN until it is settled.
void run_request(SessionCore& session, const std::shared_ptr<ChannelCore>& channel,
                 std::function<int(ssh_channel)> call, std::shared_ptr<runtime::ReplySlot<std::string>> slot) {
  auto step = [&session, channel, call = std::move(call), slot]() -> bool {
    if (session.ended() || channel->channel == nullptr) {
      slot->set(session.ended() ? session.end_reason() : "canal fermé");
      return true;
    }
    int rc = call(channel->channel);
    if (rc == SSH_AGAIN) return false;
    slot->set(rc == SSH_OK ? std::string() : session.last_error());
    return true;
  };
  if (!step()) session.add_pending(std::move(step));
}

}  // namespace

// ---- ChannelCore ----------------------------------------------------------

void ChannelCore::deliver(ChannelEvent&& event) {
  if (handler_) {
    handler_(std::move(event));
    return;
  }
  std::shared_ptr<runtime::ReplySlot<bool>> waiter;
  {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    if (event.kind == ChannelEvent::SessionEnded) {
      ended_ = true;
    } else {
      if (event.kind == ChannelEvent::Data || event.kind == ChannelEvent::ExtendedData) {
        queued_bytes_ += event.bytes.size();
      }
      queue_.push_back(std::move(event));
    }
    waiter = std::move(waiter_);
  }
  if (waiter) waiter->set(true);
}

std::size_t ChannelCore::accept(std::size_t offered) {
  if (handler_) return offered;  // a handler takes everything as it comes
  std::lock_guard lock(mutex_);
  std::size_t room = queued_bytes_ < kReceiveBound ? kReceiveBound - queued_bytes_ : 0;
  if (room >= offered) return offered;
  kept_by_library_ = true;
  return room;
}

void ChannelCore::remote_close() {
  {
    std::lock_guard lock(mutex_);
    if (kept_by_library_ || draining_) {
      close_deferred_ = true;
      return;
    }
  }
  deliver(ChannelEvent{ChannelEvent::Close});
}

void ChannelCore::begin_drain() {
  std::lock_guard lock(mutex_);
  draining_ = true;
  drain_asked_ = false;
  kept_by_library_ = false;
}

void ChannelCore::end_drain(bool kept_more) {
  bool close_now = false;
  {
    std::lock_guard lock(mutex_);
    draining_ = false;
    if (kept_more) kept_by_library_ = true;
    if (!kept_by_library_) close_now = std::exchange(close_deferred_, false);
  }
  if (close_now) deliver(ChannelEvent{ChannelEvent::Close});
}

bool ChannelCore::pop(ChannelEvent& out, std::shared_ptr<runtime::ReplySlot<bool>> waiter_if_empty, bool& drain) {
  std::lock_guard lock(mutex_);
  bool popped = false;
  if (!queue_.empty()) {
    out = std::move(queue_.front());
    queue_.pop_front();
    if (out.kind == ChannelEvent::Data || out.kind == ChannelEvent::ExtendedData) queued_bytes_ -= out.bytes.size();
    popped = true;
  } else if (ended_) {
    out = ChannelEvent{ChannelEvent::SessionEnded};
    popped = true;
  }
  drain = kept_by_library_ && !drain_asked_ && !draining_ && !ended_ && queued_bytes_ <= kReceiveBound / 2;
  if (drain) drain_asked_ = true;
  if (!popped) waiter_ = std::move(waiter_if_empty);
  return popped;
}

std::size_t ChannelCore::queued_bytes() const {
  std::lock_guard lock(mutex_);
  return queued_bytes_;
}

bool ChannelCore::library_keeps_bytes() const {
  std::lock_guard lock(mutex_);
  return kept_by_library_;
}

void ChannelCore::set_handler(std::function<void(ChannelEvent&&)> handler) {
  std::deque<ChannelEvent> earlier;
  bool ended = false;
  {
    std::lock_guard lock(mutex_);
    earlier.swap(queue_);
    ended = ended_;
  }
  handler_ = std::move(handler);
  for (auto& event : earlier) handler_(std::move(event));
  if (ended) handler_(ChannelEvent{ChannelEvent::SessionEnded});
}

void ChannelCore::fail_writes(const std::string& error) {
  for (auto& chunk : outgoing) OPENSSL_cleanse(chunk.owned.data(), chunk.owned.size());  // may hold a secret
  outgoing.clear();
  outgoing_offset = 0;
  auto waiters = std::move(write_waiters);
  write_waiters.clear();
  for (auto& waiter : waiters) waiter.slot->set(error.empty() ? std::string("canal fermé") : error);
}

// ---- sending, on the owner thread -----------------------------------------

void SessionCore::flush_channel(ChannelCore& channel) {
  VELMAR_ASSERT_ON_OWNER(owner_thread);
  if (channel.channel == nullptr || ended()) return;
  if (channel.remote_closed && !channel.outgoing.empty()) {
    channel.fail_writes("canal fermé par le serveur");
    return;
  }
  while (!channel.outgoing.empty()) {
    auto& front = channel.outgoing.front();
    std::uint32_t window = ssh_channel_window_size(channel.channel);
    if (window == 0) break;
    std::size_t left = front.size() - channel.outgoing_offset;
    auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(left, window));
    int written = ssh_channel_write(channel.channel, front.data() + channel.outgoing_offset, piece);
    if (written == SSH_ERROR) {
      channel.closed = true;
      channel.fail_writes(last_error());
      return;
    }
    if (written <= 0) break;
    channel.outgoing_offset += static_cast<std::size_t>(written);
    if (channel.outgoing_offset == front.size()) {
      if (channel.chunks_sent < channel.chunks_sent_secret_mark)
        OPENSSL_cleanse(front.owned.data(), front.owned.size());
      channel.outgoing.pop_front();
      channel.outgoing_offset = 0;
      ++channel.chunks_sent;
    }
  }
  while (!channel.write_waiters.empty() && channel.write_waiters.front().mark <= channel.chunks_sent) {
    channel.write_waiters.front().slot->set(std::string());
    channel.write_waiters.pop_front();
  }
  if (!channel.outgoing.empty()) return;
  if (channel.eof_wanted && !channel.eof_sent && !channel.remote_closed) {
    channel.eof_sent = true;
    ssh_channel_send_eof(channel.channel);
  }
  if (channel.close_wanted && !channel.remote_closed && ssh_channel_is_closed(channel.channel) == 0) {
    ssh_channel_close(channel.channel);
  }
}

void SessionCore::grow_window(ChannelCore& channel) {
  VELMAR_ASSERT_ON_OWNER(owner_thread);
  if (channel.channel == nullptr || ended() || channel.remote_closed || channel.wanted_window == 0) return;
  // The read below copies whatever libssh holds: only a channel whose handler takes every byte, with
  // nothing waiting on either stream, may be grown this way.
  if (!channel.takes_everything()) return;
  if (ssh_channel_poll(channel.channel, 0) != 0 || ssh_channel_poll(channel.channel, 1) != 0) return;
  channel.received_since_growth = 0;
  // libssh has no call for the window, but a read asking for more than the window
  // allows first grows it to that size (one WINDOW_ADJUST). With a zero time-out it
  // returns at once; the callback has taken the data, so it copies nothing here.
  char none[1];
  ssh_channel_read_timeout(channel.channel, none, channel.wanted_window, 0, 0);
}

// Reads back what libssh kept while the queue was full; its read re-grants window once the
// buffer is empty. Standard output first, then standard error: their relative order is lost
// for bytes kept back, as it would be in libssh's own buffers.
void SessionCore::drain_channel(const std::shared_ptr<ChannelCore>& channel) {
  VELMAR_ASSERT_ON_OWNER(owner_thread);
  if (channel->channel == nullptr || ended()) return;
  channel->begin_drain();
  bool kept_more = false;
  std::vector<char> piece(32 * 1024);
  for (int is_stderr : {0, 1}) {
    for (;;) {
      std::size_t room = channel->accept(piece.size());
      if (room == 0) {
        kept_more = true;
        break;
      }
      int read =
          ssh_channel_read_nonblocking(channel->channel, piece.data(), static_cast<std::uint32_t>(room), is_stderr);
      if (read <= 0) break;  // nothing kept (0), end of file or error: nothing more to move
      ChannelEvent event{is_stderr != 0 ? ChannelEvent::ExtendedData : ChannelEvent::Data};
      event.bytes.assign(piece.data(), static_cast<std::size_t>(read));
      channel->deliver(std::move(event));
    }
    if (kept_more || channel->channel == nullptr) break;
  }
  channel->end_drain(kept_more);
}

// ---- SshSession::open_channel ---------------------------------------------

namespace {

// One try at a channel: its error text when it failed, and what that failure means for a wait.
struct OpenTry {
  bool opened = false;
  std::string error;
  bool refused = false;         // the server said no: its limit of session channels
  bool others_may_end = false;  // channels of ours that come and go were open, or just went
};

// A command's channel that went this recently may still count on the server's side.
constexpr auto kServerCountsOut = std::chrono::seconds(2);

}  // namespace

asio::awaitable<std::shared_ptr<SshChannel>> SshSession::open_channel(ChannelUse use,
                                                                      std::chrono::steady_clock::duration wait) {
  const auto deadline = runtime::saturating_add(std::chrono::steady_clock::now(), wait);
  auto pause = std::chrono::milliseconds(50);
  for (;;) {
    auto slot = runtime::make_reply_slot<OpenTry>(executor_);
    auto channel = std::make_shared<ChannelCore>(*core_);
    channel->use = use;
    core_->post([core = core_, channel, slot, use] {
      if (core->stopped() || core->ended() || !core->serving) {
        return slot->set({false, core->ended() ? core->end_reason() : std::string("session non authentifiée")});
      }
      const std::size_t limit = core->channel_limit.load();
      if (use == ChannelUse::bulk && core->channel_count() + 1 + kChannelsKeptFree > limit) {
        return slot->set({false, fmt_kept_free(limit)});
      }
      channel->channel = ssh_channel_new(core->session);
      if (channel->channel == nullptr) return slot->set({false, core->last_error()});
      ssh_callbacks_init(&channel->callbacks);
      channel->callbacks.userdata = channel.get();
      channel->callbacks.channel_data_function = on_data;
      channel->callbacks.channel_eof_function = on_eof;
      channel->callbacks.channel_close_function = on_close;
      channel->callbacks.channel_exit_status_function = on_exit_status;
      channel->callbacks.channel_exit_signal_function = on_exit_signal;
      ssh_set_channel_callbacks(channel->channel, &channel->callbacks);
      core->register_channel(channel);
      auto step = [core = core.get(), channel, slot]() -> bool {
        if (core->ended() || channel->channel == nullptr) {
          core->release_channel(channel);
          slot->set({false, core->ended() ? core->end_reason() : std::string("canal fermé")});
          return true;
        }
        int rc = ssh_channel_open_session(channel->channel);
        if (rc == SSH_AGAIN) return false;
        if (rc == SSH_OK) {
          // More than a past refusal let through: that one came while the server still counted a closed channel.
          if (core->channel_count() > core->channel_limit.load()) core->channel_limit.store(core->channel_count());
          slot->set({true});
          return true;
        }
        OpenTry failed{false, core->last_error()};
        if (!core->ended()) {
          // A refusal with the session alive is the server's limit: the channels open besides this one.
          failed.refused = true;
          const std::size_t others = core->channel_count() - 1;
          core->channel_limit.store(std::max<std::size_t>(1, std::min(core->channel_limit.load(), others)));
          failed.others_may_end = core->channels_for(ChannelUse::command, channel.get()) > 0 ||
                                  std::chrono::steady_clock::now() - core->command_channel_released < kServerCountsOut;
        }
        core->release_channel(channel);
        slot->set(std::move(failed));
        return true;
      };
      if (!step()) core->add_pending(std::move(step));
    });
    OpenTry tried = co_await slot->wait();
    auto handle = std::make_shared<SshChannel>(shared_from_this(), channel);
    if (tried.opened) co_return handle;
    // Only a command waits, and only while a channel of ours may end: the limit is then taken by our own.
    const auto now = std::chrono::steady_clock::now();
    if (use != ChannelUse::command || !tried.refused || !tried.others_may_end || now >= deadline) {
      throw SshError(tried.error);
    }
    asio::steady_timer timer(executor_);
    timer.expires_after(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    co_await timer.async_wait(asio::use_awaitable);
    pause = std::min(pause * 2, std::chrono::milliseconds(1000));
  }
}

std::size_t SshSession::channel_limit() const { return core_->channel_limit.load(); }

std::size_t SshSession::open_channels() const { return core_->open_channels.load(); }

// ---- SshChannel -----------------------------------------------------------

SshChannel::SshChannel(std::shared_ptr<SshSession> session, std::shared_ptr<ChannelCore> core)
    : session_(std::move(session)), core_(std::move(core)) {}

// The release keeps the core, not the session: a session freed on its owner thread would free its executor
// there, after the io_context that executor belongs to may be gone.
SshChannel::~SshChannel() {
  auto& owner = session_->core();
  owner.post([core = owner.shared_from_this(), channel = core_] {
    if (core->stopped()) return;
    if (!channel->released) core->release_channel(channel);
  });
}

namespace {

// Posts the request to the owner; the answer is an empty text on success.
// Kept out of the co_await expressions: GCC 12 mishandles lambda temporaries
// with captures inside them.
std::shared_ptr<runtime::ReplySlot<std::string>> start_request(SshSession& session,
                                                               std::shared_ptr<ChannelCore> channel,
                                                               std::function<int(ssh_channel)> call) {
  auto slot = runtime::make_reply_slot<std::string>(session.executor());
  session.core().post([core = &session.core(), channel = std::move(channel), call = std::move(call), slot]() mutable {
    if (core->stopped()) return slot->set("session terminée");
    run_request(*core, channel, std::move(call), slot);
  });
  return slot;
}

asio::awaitable<void> settle(std::shared_ptr<runtime::ReplySlot<std::string>> slot) {
  std::string error = co_await slot->wait();
  if (!error.empty()) throw SshError(error);
}

}  // namespace

asio::awaitable<void> SshChannel::request_exec(std::string command) {
  auto slot = start_request(*session_, core_, [command = std::move(command)](ssh_channel c) {
    return ssh_channel_request_exec(c, command.c_str());
  });
  co_await settle(std::move(slot));
}

asio::awaitable<void> SshChannel::request_subsystem(std::string name) {
  auto slot = start_request(*session_, core_, [name = std::move(name)](ssh_channel c) {
    return ssh_channel_request_subsystem(c, name.c_str());
  });
  co_await settle(std::move(slot));
}

asio::awaitable<void> SshChannel::request_pty(std::string term, int columns, int rows) {
  auto slot = start_request(*session_, core_, [term = std::move(term), columns, rows](ssh_channel c) {
    return ssh_channel_request_pty_size(c, term.c_str(), columns, rows);
  });
  co_await settle(std::move(slot));
}

asio::awaitable<void> SshChannel::request_shell() {
  auto slot = start_request(*session_, core_, [](ssh_channel c) { return ssh_channel_request_shell(c); });
  co_await settle(std::move(slot));
}

void SshChannel::keep_receive_window(std::uint32_t bytes) {
  session_->core().post([core = &session_->core(), channel = core_, bytes] {
    if (core->stopped() || channel->channel == nullptr) return;
    // Grown in the next round of the owner's loop, where packets it reads are seen to.
    channel->wanted_window = bytes;
    channel->received_since_growth = bytes;
  });
}

void SshChannel::change_pty_size(int columns, int rows) {
  session_->core().post([core = &session_->core(), channel = core_, columns, rows] {
    if (core->stopped() || channel->channel == nullptr) return;
    ssh_channel_change_pty_size(channel->channel, columns, rows);
  });
}

namespace {

bool queue_bytes(SshSession& session, const std::shared_ptr<ChannelCore>& core, OutgoingBytes bytes) {
  if (core->closed.load() || core->close_called.load()) return false;
  session.core().post([owner = &session.core(), channel = core, bytes = std::move(bytes)]() mutable {
    if (owner->stopped() || channel->channel == nullptr || channel->closed.load()) return;
    channel->outgoing.push_back(std::move(bytes));
    ++channel->chunks_queued;
    owner->flush_channel(*channel);
  });
  return true;
}

}  // namespace

bool SshChannel::send(std::vector<std::uint8_t> bytes) {
  return queue_bytes(*session_, core_, OutgoingBytes{std::move(bytes), {}, {}});
}

bool SshChannel::send_kept(std::shared_ptr<const void> keeper, std::span<const std::uint8_t> bytes) {
  return queue_bytes(*session_, core_, OutgoingBytes{{}, std::move(keeper), bytes});
}

asio::awaitable<void> SshChannel::write(std::vector<std::uint8_t> bytes, bool secret) {
  return settle(start_write(std::move(bytes), secret));
}

std::shared_ptr<runtime::ReplySlot<std::string>> SshChannel::start_write(std::vector<std::uint8_t> bytes, bool secret) {
  auto slot = runtime::make_reply_slot<std::string>(session_->executor());
  session_->core().post([core = &session_->core(), channel = core_, slot, bytes = std::move(bytes), secret]() mutable {
    if (core->stopped() || channel->channel == nullptr || channel->closed.load()) {
      if (secret) OPENSSL_cleanse(bytes.data(), bytes.size());
      return slot->set(core->ended() ? core->end_reason() : std::string("canal fermé"));
    }
    channel->outgoing.push_back(OutgoingBytes{std::move(bytes), {}, {}});
    channel->write_waiters.push_back({++channel->chunks_queued, slot});
    if (secret) channel->chunks_sent_secret_mark = channel->chunks_queued;
    core->flush_channel(*channel);
  });
  return slot;
}

void SshChannel::send_eof() {
  session_->core().post([core = &session_->core(), channel = core_] {
    if (core->stopped() || channel->channel == nullptr) return;
    channel->eof_wanted = true;
    core->flush_channel(*channel);
  });
}

void SshChannel::close() {
  core_->close_called = true;
  session_->core().post([core = &session_->core(), channel = core_] {
    if (core->stopped() || channel->channel == nullptr) return;
    channel->close_wanted = true;
    core->flush_channel(*channel);
  });
}

namespace {

// The next message when one is there; else `waiter` is told when one comes. Asks for a drain when one is due.
template <class AskDrain>
std::optional<ChannelEvent> take_or_register(ChannelCore& core, std::shared_ptr<runtime::ReplySlot<bool>> waiter,
                                             AskDrain ask_drain) {
  ChannelEvent event;
  bool drain = false;
  bool popped = core.pop(event, std::move(waiter), drain);
  if (drain) ask_drain();
  if (popped) return event;
  return std::nullopt;
}

}  // namespace

asio::awaitable<ChannelEvent> SshChannel::next_event() {
  for (;;) {
    auto waiter = runtime::make_reply_slot<bool>(session_->executor());
    if (auto event = take_or_register(*core_, waiter, [this] { ask_drain(); })) co_return std::move(*event);
    co_await waiter->wait();
  }
}

asio::awaitable<std::optional<ChannelEvent>> SshChannel::next_event_within(std::chrono::steady_clock::duration limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto waiter = runtime::make_reply_slot<bool>(session_->executor());
    if (auto event = take_or_register(*core_, waiter, [this] { ask_drain(); })) co_return event;
    auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) co_return std::nullopt;
    // Only the wake-up is raced, never the pop: a message is never lost to the limit.
    if (!co_await runtime::with_deadline(waiter->wait(), left)) co_return std::nullopt;
  }
}

void SshChannel::ask_drain() {
  session_->core().post([core = &session_->core(), channel = core_] {
    if (core->stopped()) return;
    core->drain_channel(channel);
  });
}

std::size_t SshChannel::queued_bytes() const { return core_->queued_bytes(); }

bool SshChannel::library_keeps_bytes() const { return core_->library_keeps_bytes(); }

void SshChannel::set_event_handler(std::function<void(ChannelEvent&&)> handler) {
  session_->core().post([core = &session_->core(), channel = core_, handler = std::move(handler)]() mutable {
    if (core->stopped()) return handler(ChannelEvent{ChannelEvent::SessionEnded});
    channel->set_handler(std::move(handler));
  });
}

}  // namespace velmar::ssh
