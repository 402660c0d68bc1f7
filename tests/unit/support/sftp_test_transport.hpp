/*
 * Moves packets between a session under test and a peer, with incoming bytes handed to a weakly
 * held sink on a thread other than the sender's. A real server sits behind a socket with one
 * reading and one writing thread. A scripted one calls the test's responder inside send(), and the
 * replies wait in a queue for a delivery thread. Nothing arrives before start(), and a destructor
 * joins the threads before the state they use goes away. The packet helpers build replies and
 * decode requests laid out as a four-byte length, a type byte, a four-byte id and then the fields.
 */
#pragma once
// Transports for SFTP session tests: a real OpenSSH sftp-server on a socket
// pair, and a scripted server whose replies the test writes by hand.
#include "runtime/runtime.hpp"
#include "ssh/sftp/sftp_packet.hpp"
#include "ssh/sftp/sftp_transport.hpp"

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

extern char** environ;

namespace velmar::test {

// Runs a coroutine on the runtime and waits for its value (or exception).
template <class T>
T run_task(runtime::Runtime& runtime, asio::awaitable<T> task,
           std::chrono::seconds limit = std::chrono::seconds(30)) {
  // The future carries the task's exception, which get() throws again here. A timeout does not
  // cancel the task: it keeps running, so whatever it refers to must outlive it. The caller must
  // not be a thread the task needs in order to make progress.
  std::future<T> result = asio::co_spawn(runtime.executor(), std::move(task), asio::use_future);
  if (result.wait_for(limit) != std::future_status::ready) throw std::runtime_error("task did not finish in time");
  return result.get();
}

// A temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the six X's in place, so it needs this writable buffer, which then holds
    // the real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "velmar-sftp-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // Symbolic links are resolved, so the path can be compared with one that a server has resolved
    // too.
    path_ = std::filesystem::canonical(pattern);
  }
  ~TempFolder() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Delivers to the sink from its own thread, in order, like a real channel.
class DeliveryThread {
 public:
  ~DeliveryThread() { stop(); }

  void start(std::weak_ptr<ssh::sftp::SftpTransportSink> sink) {
    thread_ = std::thread([this, sink] { loop(sink); });
  }
  void bytes(std::vector<std::uint8_t> data) { push(Item{std::move(data)}); }
  void closed(std::string reason) { push(Item{Closed{std::move(reason)}}); }
  // Items already queued are still delivered before join() returns. A second call finds no
  // joinable thread and does nothing, and so does a call without start(). It must not run on the
  // delivery thread, which cannot join itself.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  struct Closed {
    std::string reason;
  };
  using Item = std::variant<std::vector<std::uint8_t>, Closed>;

  void push(Item item) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(item));
    }
    ready_.notify_all();
  }
  void loop(const std::weak_ptr<ssh::sftp::SftpTransportSink>& weak) {
    for (;;) {
      Item item;
      {
        std::unique_lock lock(mutex_);
        // Stopping alone does not end the loop: it returns only once the queue is empty too, so
        // two replies queued before stop() both reach the sink.
        ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        item = std::move(queue_.front());
        queue_.pop_front();
      }
      // The mutex is released by now. A sink may react by sending, and a responder may then reply,
      // which locks the same mutex in push().
      std::shared_ptr<ssh::sftp::SftpTransportSink> sink = weak.lock();
      // With the sink gone, items are still taken out and dropped, so the queue empties and stop()
      // can finish.
      if (!sink) continue;
      if (auto* data = std::get_if<std::vector<std::uint8_t>>(&item)) {
        sink->on_bytes(*data);
      } else {
        sink->on_closed(std::get<Closed>(item).reason);
        // The end of the stream is the last thing delivered; items queued after it stay in the
        // queue.
        return;
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Item> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

// OpenSSH's sftp-server as a child process, its stdin and stdout one end of a
// socket pair. Records what the session sent (one packet per send).
class ServerTransport final : public ssh::sftp::SftpTransport {
 public:
  explicit ServerTransport(const std::filesystem::path& start_folder) {
    int pair[2];
    // Close-on-exec keeps both original descriptors out of the child. The copies on 0 and 1
    // survive because dup2 clears the flag on them.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) throw std::runtime_error("socketpair failed");
    fd_ = pair[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = "/usr/lib/openssh/sftp-server";
    // The server starts in the folder given after this flag, so relative paths resolve there.
    std::string flag = "-d";
    std::string folder = start_folder.string();
    char* argv[] = {program.data(), flag.data(), folder.data(), nullptr};
    int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pair[1]);
    // posix_spawn returns its error instead of setting errno. The child's end was closed here
    // first, because while this process held it open, read() would never see the stream end.
    if (spawned != 0) throw std::runtime_error("cannot start sftp-server");
  }

  // The order matters. close() releases the writer and the kill ends the reader's read(), so both
  // joins return. The descriptor is closed only when no thread uses it. waitpid comes last, since
  // an unreaped child keeps its pid and the kill cannot hit another process.
  ~ServerTransport() override {
    close();
    kill_server();
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();
    ::close(fd_);
    waitpid(pid_, nullptr, 0);
  }

  void start(std::weak_ptr<ssh::sftp::SftpTransportSink> sink) override {
    reader_ = std::thread([this, sink] { read_loop(sink); });
    writer_ = std::thread([this] { write_loop(); });
  }

  // True means queued, not written. The size and write counters are taken here, so they include
  // packets the server may never read.
  bool send(std::vector<std::uint8_t> bytes) override {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      largest_packet_ = std::max(largest_packet_, bytes.size());
      // The type byte follows the four-byte length, hence index 4 and the check for a longer
      // packet.
      if (bytes.size() > 4 && bytes[4] == ssh::sftp::kFxpWrite) write_packets_ += 1;
      queue_.push_back(std::move(bytes));
    }
    ready_.notify_all();
    return true;
  }

  // Only new packets are refused. The writer first sends what is queued and then shuts down its
  // half of the socket.
  void close() override {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
  }

  // The server dies at once, as a dropped connection would.
  void kill_server() { ::kill(pid_, SIGKILL); }

  std::size_t largest_packet() const {
    std::lock_guard lock(mutex_);
    return largest_packet_;
  }
  std::size_t write_packets() const {
    std::lock_guard lock(mutex_);
    return write_packets_;
  }

 private:
  void read_loop(const std::weak_ptr<ssh::sftp::SftpTransportSink>& weak) {
    std::vector<std::uint8_t> buffer(64 * 1024);
    std::string reason;
    for (;;) {
      ssize_t got = ::read(fd_, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        if (got < 0) reason = std::strerror(errno);
        break;
      }
      // A chunk follows read() and not packet borders: it may hold part of a packet or several.
      // The span is valid only during the call, as the buffer is used again.
      if (auto sink = weak.lock()) sink->on_bytes(std::span<const std::uint8_t>(buffer.data(), std::size_t(got)));
    }
    bool ours;
    {
      // Reading and setting the flag under one lock tells whether close() came first. Setting it
      // makes later sends fail and wakes the writer so that it can end.
      std::lock_guard lock(mutex_);
      ours = closed_;
      closed_ = true;
    }
    ready_.notify_all();
    // An end after our own close() keeps an empty reason, and a read error keeps its own text.
    // Only an end the server caused gets this message.
    if (reason.empty() && !ours) reason = "le serveur a fermé le flux";
    if (auto sink = weak.lock()) sink->on_closed(reason);
  }

  void write_loop() {
    for (;;) {
      std::vector<std::uint8_t> bytes;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return closed_ || !queue_.empty(); });
        // The queue is tested, not closed_, so packets accepted before close() are written before
        // the shutdown.
        if (queue_.empty()) {
          ::shutdown(fd_, SHUT_WR);  // the server sees its input end and exits
          return;
        }
        bytes = std::move(queue_.front());
        queue_.pop_front();
      }
      // A stream socket may take only part of a packet, so the rest is sent from this offset.
      std::size_t done = 0;
      while (done < bytes.size()) {
        // Without MSG_NOSIGNAL, writing to a dead server would raise SIGPIPE and end the test
        // program. The failed send just ends this thread; the sink hears of the end from
        // read_loop().
        ssize_t put = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        done += std::size_t(put);
      }
    }
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::thread reader_;
  std::thread writer_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::vector<std::uint8_t>> queue_;
  bool closed_ = false;
  std::size_t largest_packet_ = 0;
  std::size_t write_packets_ = 0;
};

// A server played by the test: each packet the session sends goes to the
// responder (on the sending thread), which may answer through reply().
class ScriptedTransport final : public ssh::sftp::SftpTransport {
 public:
  using Responder = std::function<void(std::span<const std::uint8_t> packet, ScriptedTransport& transport)>;

  explicit ScriptedTransport(Responder responder) : responder_(std::move(responder)) {}
  // Members are destroyed in reverse order, so the mutex and sent_ would go before delivery_.
  // Stopping first keeps a late delivery from calling send() on destroyed members.
  ~ScriptedTransport() override { delivery_.stop(); }

  void start(std::weak_ptr<ssh::sftp::SftpTransportSink> sink) override { delivery_.start(std::move(sink)); }
  bool send(std::vector<std::uint8_t> bytes) override {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      sent_.push_back(bytes);
    }
    // Called without the lock, so the responder may itself use sent(), was_closed() or close().
    if (responder_) responder_(bytes, *this);
    return true;
  }
  // The sink is not told; a test that wants on_closed calls end_stream(). Replies are still
  // delivered after this.
  void close() override {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }

  void reply(std::vector<std::uint8_t> bytes) { delivery_.bytes(std::move(bytes)); }
  void end_stream(std::string reason) { delivery_.closed(std::move(reason)); }

  std::vector<std::vector<std::uint8_t>> sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  bool was_closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

 private:
  Responder responder_;
  DeliveryThread delivery_;
  mutable std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> sent_;
  bool closed_ = false;
};

// Pieces of packets for scripted servers.
inline std::uint8_t packet_type(std::span<const std::uint8_t> packet) { return packet[4]; }
// Needs at least nine bytes. The id is big-endian: 0, 0, 1, 2 gives 258. An init packet has its
// protocol version in this place.
inline std::uint32_t packet_id(std::span<const std::uint8_t> packet) {
  return (std::uint32_t{packet[5]} << 24) | (std::uint32_t{packet[6]} << 16) | (std::uint32_t{packet[7]} << 8) |
         std::uint32_t{packet[8]};
}

// Reads the fields of a packet the session sent, after its type and id.
class SentPacket {
 public:
  // Reading starts after 4 bytes of length, 1 of type and 4 of id. Fields must be read in packet
  // order and must be present, as no read checks the length.
  explicit SentPacket(std::span<const std::uint8_t> packet) : packet_(packet), at_(9) {}
  std::uint8_t type() const { return packet_type(packet_); }
  std::uint32_t id() const { return packet_id(packet_); }
  std::uint32_t u32() {
    std::uint32_t value = (std::uint32_t{packet_[at_]} << 24) | (std::uint32_t{packet_[at_ + 1]} << 16) |
                          (std::uint32_t{packet_[at_ + 2]} << 8) | std::uint32_t{packet_[at_ + 3]};
    at_ += 4;
    return value;
  }
  std::uint64_t u64() {
    // The high half is read in its own statement, because two u32() calls in one expression could
    // run in either order. The halves 1 and 2 give 4294967298.
    std::uint64_t high = u32();
    return (high << 32) | u32();
  }
  std::string string() {
    std::uint32_t length = u32();
    std::string value(reinterpret_cast<const char*>(packet_.data() + at_), length);
    at_ += length;
    return value;
  }

 private:
  // Not a copy: the packet must outlive this reader. The one passed to a responder lasts only for
  // that call.
  std::span<const std::uint8_t> packet_;
  std::size_t at_;
};

// A version reply has no request id; the protocol version comes right after the type, then the
// name and revision pairs.
inline std::vector<std::uint8_t> version_packet(
    const std::vector<std::pair<std::string, std::string>>& extensions = {}) {
  ssh::sftp::SftpPacketWriter writer(ssh::sftp::kFxpVersion);
  writer.u32(3);
  for (const auto& [name, revision] : extensions) writer.string(name).string(revision);
  return writer.finish();
}

// The last, empty string is the language tag that follows the message in a status reply.
inline std::vector<std::uint8_t> status_packet(std::uint32_t id, std::uint32_t code, std::string_view message) {
  return ssh::sftp::SftpPacketWriter(ssh::sftp::kFxpStatus).u32(id).u32(code).string(message).string("").finish();
}

inline std::vector<std::uint8_t> attrs_packet(std::uint32_t id, const ssh::sftp::SftpAttributes& attrs) {
  return ssh::sftp::SftpPacketWriter(ssh::sftp::kFxpAttrs).u32(id).attributes(attrs).finish();
}

}  // namespace velmar::test
