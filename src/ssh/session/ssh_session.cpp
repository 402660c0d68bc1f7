/*
 * Runs each SSH session on an owner thread of its own, so that libssh calls for it are made from
 * one place. Other threads post tasks, which wake the owner through an eventfd; coroutines such as
 * the handshake then wait on a reply slot for the outcome. Until a login is accepted, the owner
 * sleeps between tasks and lets libssh block inside them. After that it polls socket and eventfd
 * together, and each round retries pending requests, flushes channels and checks the keep-alive.
 * The end comes in two stages: end_session fails what is waiting, and teardown frees libssh's
 * objects once a stop is requested.
 */
#include "ssh/session/session_core.hpp"

#include "runtime/reply_slot.hpp"

#include <libssh/server.h>  // ssh_send_keepalive is declared there but serves clients too
#include <openssl/evp.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <thread>

namespace velmar::ssh {

namespace {

// The answer of one task run on the owner thread.
template <class T>
struct Outcome {
  // Empty means failure, and `error` then holds the text that take() throws.
  std::optional<T> value;
  std::string error;
};

// Runs in the waiting coroutine, so a failure met on the owner thread becomes an exception for the
// caller and never unwinds the owner's loop.
template <class T>
T take(Outcome<T>&& outcome) {
  if (!outcome.value) throw SshError(outcome.error);
  return std::move(*outcome.value);
}

// Resets the eventfd counter, so several posts made before the wake cost a single one. The loop
// ends because the descriptor is non-blocking: once the counter is zero, the next read fails.
int on_wake(socket_t fd, int /*revents*/, void* /*userdata*/) {
  std::uint64_t count = 0;
  while (::read(fd, &count, sizeof count) > 0) {
  }
  return 0;
}

// The first SSH string of a public-key blob names its type.
std::string blob_type(const std::vector<std::uint8_t>& blob) {
  if (blob.size() < 4) return {};
  // Big-endian length prefix: 00 00 00 0b gives 11, the length of "ssh-ed25519".
  std::uint32_t length = (std::uint32_t{blob[0]} << 24) | (std::uint32_t{blob[1]} << 16) |
                         (std::uint32_t{blob[2]} << 8) | std::uint32_t{blob[3]};
  // Compared by subtraction, which the size check above keeps from wrapping; a length close to
  // 2^32 is refused and not added to.
  if (length > blob.size() - 4) return {};
  return std::string(blob.begin() + 4, blob.begin() + 4 + length);
}

// Gives an empty vector for malformed text, which the handshake then reports as an unreadable key.
std::vector<std::uint8_t> decode_base64(std::string_view text) {
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                               static_cast<int>(text.size()));
  if (length < 0) return {};
  // EVP_DecodeBlock counts the padding as output bytes.
  std::size_t padding = 0;
  // "QUI=" decodes to 3 bytes with one '=' counted, so 2 remain: "AB". The min() below keeps the
  // size from going under zero when there are more '=' than bytes.
  for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) ++padding;
  out.resize(static_cast<std::size_t>(length) - std::min<std::size_t>(padding, static_cast<std::size_t>(length)));
  return out;
}

// Owner threads still running. Never destroyed: threads may outlive every static.
struct OwnerThreads {
  std::mutex mutex;
  std::condition_variable changed;
  // Guarded by `mutex`. Raised before a thread starts and lowered after its run() has returned, so
  // zero means that no owner is still freeing a session.
  int live = 0;
};

OwnerThreads& owner_threads() {
  static auto* threads = new OwnerThreads;
  return *threads;
}

// At process exit, gives owners that are ending a moment to free their
// sessions before the crypto library is torn down under them.
struct OwnerThreadsAtExit {
  ~OwnerThreadsAtExit() { wait_for_session_owners(std::chrono::seconds(1)); }
};

}  // namespace

// Returns false when owners are still running at the limit; they are detached and simply carry on.
bool wait_for_session_owners(std::chrono::steady_clock::duration limit) {
  auto& threads = owner_threads();
  std::unique_lock lock(threads.mutex);
  return threads.changed.wait_for(lock, limit, [&threads] { return threads.live == 0; });
}

PrivateKey& PrivateKey::operator=(PrivateKey&& other) noexcept {
  // Without this check, a self-move would free the key and then store the freed pointer again.
  if (this != &other) {
    if (key_ != nullptr) ssh_key_free(static_cast<ssh_key>(key_));
    key_ = std::exchange(other.key_, nullptr);
  }
  return *this;
}

PrivateKey::~PrivateKey() {
  if (key_ != nullptr) ssh_key_free(static_cast<ssh_key>(key_));
}

// ---- SessionCore ----------------------------------------------------------

SessionCore::SessionCore(int socket_fd, SessionSettings settings) : settings_(std::move(settings)) {
  event_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // A second descriptor for the same socket. Shutting it down also ends the connection on libssh's
  // descriptor, so abort() can interrupt a blocked owner without touching the session object.
  abort_fd_ = ::fcntl(socket_fd, F_DUPFD_CLOEXEC, 0);
  session = ssh_new();
  if (session == nullptr) throw SshError("ssh_new a échoué");
  // Keeps libssh from reading the user's and the system's ssh configuration files, so that only
  // the options set here apply.
  int process_config = 0;
  ssh_options_set(session, SSH_OPTIONS_PROCESS_CONFIG, &process_config);
  socket_t fd = socket_fd;
  ssh_options_set(session, SSH_OPTIONS_FD, &fd);
  // libssh checks no host keys of its own: the verifier reads known_hosts and orders the types offered.
  ssh_options_set(session, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
  ssh_options_set(session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
  if (!settings_.host_key_algorithms.empty())
    ssh_options_set(session, SSH_OPTIONS_HOSTKEYS, settings_.host_key_algorithms.c_str());
  // Blocking while the handshake and login run as plain tasks; begin_serving() switches it off.
  ssh_set_blocking(session, 1);
  // libssh adds the socket's traffic to this counter, and serve_once() reads it to tell whether
  // the server is still heard from.
  ssh_set_counters(session, &socket_counter_, nullptr);
  socket_fd_ = socket_fd;
}

SessionCore::~SessionCore() {
  // Closed here and not in teardown(): request_stop() writes to it without looking at stopped_, so
  // it must last as long as the object.
  if (event_fd_ >= 0) ::close(event_fd_);
}

void SessionCore::start_thread() {
  static OwnerThreadsAtExit wait_at_exit;
  // The core holds itself while its thread runs, since that detached thread uses a bare `this`.
  // run() lets go as its last step.
  self_ = shared_from_this();
  {
    std::lock_guard lock(owner_threads().mutex);
    ++owner_threads().live;
  }
  std::thread([this] {
    run();
    auto& threads = owner_threads();
    std::lock_guard lock(threads.mutex);
    // Only the static thread record may be used here: run() may already have freed the core.
    --threads.live;
    threads.changed.notify_all();
  }).detach();
}

// Callable from any thread. The stop test and the push share one lock with the end of run(), so a
// task is either collected by the owner or run here by the caller, and none is left behind in the
// queue. Tasks must therefore check stopped() before they touch the session.
void SessionCore::post(std::function<void()> task) {
  {
    std::lock_guard lock(tasks_mutex_);
    if (!stopped_.load()) {
      tasks_.push_back(std::move(task));
      std::uint64_t one = 1;
      [[maybe_unused]] auto written = ::write(event_fd_, &one, sizeof one);
      return;
    }
  }
  task();  // the owner is gone: the task sees stopped() and fails
}

void SessionCore::add_pending(std::function<bool()> step) {
  VELMAR_ASSERT_ON_OWNER(owner_thread);
  pending_.push_back(std::move(step));
}

// Only leaves a mark: the owner finishes its current round and the tasks already queued before it
// stops. Call abort() first if it may be blocked in libssh.
void SessionCore::request_stop() {
  std::lock_guard lock(tasks_mutex_);
  stop_requested_ = true;
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(event_fd_, &one, sizeof one);
}

void SessionCore::abort() {
  // Teardown closes the descriptor under the same lock, so this cannot shut down a number the
  // system has since given to another file.
  std::lock_guard lock(abort_mutex_);
  if (abort_fd_ >= 0) ::shutdown(abort_fd_, SHUT_RDWR);
}

std::string SessionCore::end_reason() const {
  std::lock_guard lock(reason_mutex_);
  return end_reason_;
}

std::string SessionCore::last_error() const {
  if (session == nullptr) return "session terminée";
  const char* text = ssh_get_error(session);
  if (text == nullptr || *text == '\0') return "erreur SSH";
  return text;
}

void SessionCore::run() {
  owner_thread.bind();
  for (;;) {
    run_tasks();
    bool queued = false;
    {
      std::lock_guard lock(tasks_mutex_);
      // Stops only with an empty queue, so tasks posted before the request still run against a
      // live session.
      if (stop_requested_ && tasks_.empty()) break;
      // libssh's calls in a task poll the wake-up too and may have taken the wake of a task posted meanwhile:
      // with tasks waiting, this round must not block.
      queued = !tasks_.empty();
    }
    if (serving && !ended()) {
      serve_once(queued);
    } else if (!queued) {
      // Not serving, so only a task or a stop can bring work. A post made since the check above
      // has already raised the counter, and the poll returns at once.
      pollfd wake{event_fd_, POLLIN, 0};
      ::poll(&wake, 1, -1);
      on_wake(event_fd_, 0, nullptr);
    }
  }
  teardown();
  std::vector<std::function<void()>> late;
  {
    std::lock_guard lock(tasks_mutex_);
    // Set under the queue's lock together with the swap: later posts run at their caller, and
    // earlier ones are all in `late`.
    stopped_ = true;
    late.swap(tasks_);
    owner_thread.detach();  // late tasks run where they are posted from now on
  }
  for (auto& task : late) task();
  // Drops what the tasks captured while self_ still keeps this object alive.
  late.clear();
  self_.reset();  // may free this object: nothing below touches it
}

void SessionCore::run_tasks() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(tasks_mutex_);
    // Swapped out so that the tasks run without the lock and may post more; those wait for the
    // next batch.
    batch.swap(tasks_);
  }
  for (auto& task : batch) task();
}

// Time until the next keep-alive is due. With a 30 s interval and the last byte heard 12 s ago,
// that is 18,001 ms. The extra millisecond makes up for truncation: with 0.6 ms left, a time-out
// of 0 would spin. Overdue gives 0, and long intervals are cut to 60 s, after which the round
// finds nothing due and polls again.
int SessionCore::poll_timeout_ms() const {
  using namespace std::chrono;
  auto due = std::max(last_heard_, last_keepalive_) + settings_.keepalive_interval;
  auto left = duration_cast<milliseconds>(due - steady_clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left + 1, 0, 60'000));
}

void SessionCore::begin_serving() {
  VELMAR_ASSERT_ON_OWNER(owner_thread);
  ssh_set_blocking(session, 0);
  event_ = ssh_event_new();
  ssh_event_add_session(event_, session);
  // Lets post() interrupt the poll; without it a task would wait for a packet or the time-out.
  ssh_event_add_fd(event_, event_fd_, POLLIN, on_wake, this);
  serving = true;
  last_heard_ = last_keepalive_ = std::chrono::steady_clock::now();
  // Bytes of the handshake and login are not counted as fresh traffic in the first round.
  last_in_bytes_ = socket_counter_.in_bytes;
}

void SessionCore::serve_once(bool tasks_queued) {
  ssh_event_dopoll(event_, read_outside_poll_ || tasks_queued ? 0 : poll_timeout_ms());
  // Traffic of any kind proves the server alive, not just an answer to a keep-alive.
  if (socket_counter_.in_bytes != last_in_bytes_) {
    last_in_bytes_ = socket_counter_.in_bytes;
    last_heard_ = std::chrono::steady_clock::now();
    unanswered_keepalives_ = 0;
  }
  bool gone = (ssh_get_status(session) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0 || ssh_is_connected(session) == 0;
  if (gone) {
    end_session(last_error());
    return;
  }
  // Before the pending steps and the sending: growing a window reads packets
  // too, and what they settle must be seen in this round, not after the next poll.
  for (auto& channel : channels_) {
    // Renewed at half use: a wanted window of 2 MiB is grown again after 1 MiB received.
    // keep_receive_window() presets the count to the full size, so the first growth comes in the
    // next round. When grow_window() turns back early, the count stays and the next round tries
    // again.
    if (channel->wanted_window != 0 && channel->received_since_growth >= channel->wanted_window / 2) {
      grow_window(*channel);
    }
  }
  auto read_by_poll = socket_counter_.in_bytes;
  for (auto it = pending_.begin(); it != pending_.end();) {
    // True means the request is settled and its slot answered; false keeps the step for the next
    // round.
    if ((*it)()) {
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (std::size_t i = 0; i < channels_.size(); ++i) flush_channel(*channels_[i]);
  // A step that reads its own reply can read another's, already tried this round: without another round at once,
  // that reply would wait for the next packet or the keep-alive.
  read_outside_poll_ = socket_counter_.in_bytes != read_by_poll;
  check_keepalive();
}

void SessionCore::check_keepalive() {
  auto now = std::chrono::steady_clock::now();
  if (now - std::max(last_heard_, last_keepalive_) < settings_.keepalive_interval) return;
  // With an interval of 15 s and a maximum of 3, a silent server is probed at 15, 30 and 45 s, and
  // the session ends at 60 s.
  if (++unanswered_keepalives_ > settings_.keepalive_count_max) {
    end_session("Timeout, server not responding (keep-alive)");
    return;
  }
  ssh_send_keepalive(session);
  last_keepalive_ = now;
}

void SessionCore::end_session(std::string reason) {
  VELMAR_ASSERT_ON_OWNER(owner_thread);
  // The first reason wins; later calls change nothing.
  if (ended_.exchange(true)) return;
  {
    std::lock_guard lock(reason_mutex_);
    end_reason_ = std::move(reason);
  }
  {
    // Ends the TCP connection even though our duplicate of the socket keeps it open.
    std::lock_guard lock(abort_mutex_);
    if (abort_fd_ >= 0) ::shutdown(abort_fd_, SHUT_RDWR);
  }
  // Pending requests see the end and fail; channels get their last message.
  for (auto& step : pending_) step();
  pending_.clear();
  // A copy, so that a handler run by deliver() may cause changes to channels_ without upsetting
  // this loop.
  auto channels = channels_;
  for (auto& channel : channels) {
    channel->closed = true;
    channel->fail_writes(end_reason());
    channel->deliver(ChannelEvent{ChannelEvent::SessionEnded});
  }
}

void SessionCore::register_channel(std::shared_ptr<ChannelCore> channel) {
  VELMAR_ASSERT_ON_OWNER(owner_thread);
  channels_.push_back(std::move(channel));
  // Mirrors the list's size for SshSession::open_channels(), which reads it from other threads.
  open_channels.store(channels_.size());
}

// `except` leaves out the channel whose opening just failed: it is still registered when
// open_channel() counts the others.
std::size_t SessionCore::channels_for(ChannelUse use, const ChannelCore* except) const {
  VELMAR_ASSERT_ON_OWNER(owner_thread);
  return static_cast<std::size_t>(std::count_if(channels_.begin(), channels_.end(), [&](const auto& channel) {
    return channel.get() != except && channel->use == use;
  }));
}

void SessionCore::release_channel(const std::shared_ptr<ChannelCore>& channel) {
  VELMAR_ASSERT_ON_OWNER(owner_thread);
  if (channel->channel != nullptr && session != nullptr) {
    // Removed before the free, because the callbacks carry a bare pointer to the ChannelCore,
    // which may be gone by the time libssh handles the server's close.
    ssh_remove_channel_callbacks(channel->channel, &channel->callbacks);
    // Sends the close when still open; libssh frees it once the server confirms.
    ssh_channel_free(channel->channel);
  }
  channel->channel = nullptr;
  channel->closed = true;
  channel->released = true;
  // The time is noted only for a channel that was still registered. open_channel() uses it to
  // judge whether the server may still be counting a command that just ended.
  if (std::erase(channels_, channel) != 0 && channel->use == ChannelUse::command) {
    command_channel_released = std::chrono::steady_clock::now();
  }
  open_channels.store(channels_.size());
}

// Drops handles that libssh frees by itself, so that no later release frees them twice. The
// entries stay listed, because disconnect() still needs end_session() to reach them.
void SessionCore::forget_channels() {
  VELMAR_ASSERT_ON_OWNER(owner_thread);
  for (auto& channel : channels_) {
    channel->channel = nullptr;
    channel->closed = true;
  }
}

void SessionCore::teardown() {
  pending_.clear();
  forget_channels();  // freed with the session
  channels_.clear();
  if (event_ != nullptr) {
    // The event refers to both the descriptor and the session, so it is taken apart before
    // ssh_free().
    ssh_event_remove_fd(event_, event_fd_);
    ssh_event_remove_session(event_, session);
    ssh_event_free(event_);
    event_ = nullptr;
  }
  {
    std::lock_guard lock(abort_mutex_);
    if (abort_fd_ >= 0) {
      ::shutdown(abort_fd_, SHUT_RDWR);
      ::close(abort_fd_);
      // From here on abort() does nothing.
      abort_fd_ = -1;
    }
  }
  ended_ = true;
  if (session != nullptr) {
    ssh_free(session);  // closes the socket once libssh has taken it
    session = nullptr;
  }
  // Before the handshake hands the socket over, libssh does not close it, so a session dropped
  // that early closes it here.
  if (!fd_given_to_libssh && socket_fd_ >= 0) ::close(socket_fd_);
  socket_fd_ = -1;
}

// ---- SshSession -----------------------------------------------------------

SshSession::SshSession(asio::any_io_executor executor, std::shared_ptr<SessionCore> core)
    : executor_(std::move(executor)), core_(std::move(core)) {}

// Takes over `socket_fd`: the core or libssh closes it. No SSH traffic starts before handshake().
std::shared_ptr<SshSession> SshSession::start(asio::any_io_executor executor, int socket_fd, SessionSettings settings) {
  auto core = std::make_shared<SessionCore>(socket_fd, std::move(settings));
  core->start_thread();
  return std::shared_ptr<SshSession>(new SshSession(std::move(executor), std::move(core)));
}

SshSession::~SshSession() {
  // Abort comes first so that an owner blocked on the network returns and notices the stop.
  // Nothing waits for the thread here; it frees the core by itself.
  core_->abort();
  core_->request_stop();
}

bool SshSession::ended() const { return core_->ended(); }
std::string SshSession::end_reason() const { return core_->end_reason(); }
void SshSession::abort() { core_->abort(); }

void SshSession::disconnect() {
  core_->post([core = core_] {
    if (core->stopped() || core->ended() || core->session == nullptr) return;
    if (core->fd_given_to_libssh) {
      ssh_disconnect(core->session);
      // Must come before end_session(), whose handlers would otherwise meet channels with freed
      // handles.
      core->forget_channels();  // ssh_disconnect freed them
    }
    core->end_session("Disconnected");
  });
}

// Blocks the owner thread, not the caller's executor, for the whole key exchange. The host key is
// returned without being compared with anything: the caller has to judge it before it sends
// credentials.
asio::awaitable<ServerHostKey> SshSession::handshake() {
  auto slot = runtime::make_reply_slot<Outcome<ServerHostKey>>(executor_);
  core_->post([core = core_, slot] {
    if (core->stopped() || core->ended()) return slot->set({std::nullopt, "session terminée"});
    // Set before the call, since libssh may close the socket even when connecting fails, and
    // teardown() must not close it again.
    core->fd_given_to_libssh = true;
    if (ssh_connect(core->session) != SSH_OK) {
      std::string error = core->last_error();
      core->end_session(error);
      return slot->set({std::nullopt, error});
    }
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(core->session, &key) != SSH_OK || key == nullptr) {
      return slot->set({std::nullopt, core->last_error()});
    }
    char* base64 = nullptr;
    int exported = ssh_pki_export_pubkey_base64(key, &base64);
    ssh_key_free(key);
    ServerHostKey host_key;
    // A failed export leaves the blob empty, hence the type too, so the single check below covers
    // export, decoding and format.
    if (exported == SSH_OK && base64 != nullptr) host_key.blob = decode_base64(base64);
    ssh_string_free_char(base64);
    host_key.type = blob_type(host_key.blob);
    if (host_key.type.empty()) return slot->set({std::nullopt, "clé du serveur illisible"});
    slot->set({std::move(host_key), {}});
  });
  co_return take(co_await slot->wait());
}

namespace {

Outcome<AuthOutcome> auth_answer(SessionCore& core, int rc) {
  switch (rc) {
    case SSH_AUTH_SUCCESS:
      // Done before the slot is answered, so a channel opened right after the login finds the
      // session serving.
      core.begin_serving();
      return {AuthOutcome::Accepted, {}};
    case SSH_AUTH_DENIED:
    // A partial success still needs another method, so it counts as refused. The session stays
    // blocking and alive, and the caller may try again.
    case SSH_AUTH_PARTIAL:
      return {AuthOutcome::Refused, {}};
    default:
      return {std::nullopt, core.last_error()};
  }
}

}  // namespace

asio::awaitable<AuthOutcome> SshSession::authenticate_password(std::string user, runtime::SecretText password) {
  auto slot = runtime::make_reply_slot<Outcome<AuthOutcome>>(executor_);
  // Shared, since posted work is copyable; the one holder wipes it wherever the work ends.
  auto secret = std::make_shared<runtime::SecretText>(std::move(password));
  core_->post([core = core_, slot, user = std::move(user), secret]() mutable {
    if (core->stopped() || core->ended()) return slot->set({std::nullopt, "session terminée"});
    ssh_options_set(core->session, SSH_OPTIONS_USER, user.c_str());
    // The null user name makes libssh take the one set as an option just above.
    int rc = ssh_userauth_password(core->session, nullptr, secret->c_str());
    secret.reset();
    slot->set(auth_answer(*core, rc));
  });
  co_return take(co_await slot->wait());
}

asio::awaitable<AuthOutcome> SshSession::authenticate_key(std::string user, std::shared_ptr<PrivateKey> key) {
  auto slot = runtime::make_reply_slot<Outcome<AuthOutcome>>(executor_);
  // The task shares the key, so it stays valid on the owner thread even if the caller drops its
  // own reference meanwhile.
  core_->post([core = core_, slot, user = std::move(user), key = std::move(key)] {
    if (core->stopped() || core->ended()) return slot->set({std::nullopt, "session terminée"});
    ssh_options_set(core->session, SSH_OPTIONS_USER, user.c_str());
    int rc = ssh_userauth_publickey(core->session, nullptr, static_cast<ssh_key>(key->get()));
    slot->set(auth_answer(*core, rc));
  });
  co_return take(co_await slot->wait());
}

}  // namespace velmar::ssh
