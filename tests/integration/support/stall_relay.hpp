#pragma once
// A loopback TCP relay for what real servers will not do: it forwards each
// connection byte for byte to 127.0.0.1:target_port until told to stall (both
// directions go silent, sockets stay open), to resume, or to drop every
// connection with a reset. In Mode::Silent it accepts and never sends anything.
//
// A stall stops reading as well as writing, so the peers see silence and, once
// the kernel buffers are full, back-pressure; never a close. While stalled the
// relay still notices a client that closes its socket, so open_connections()
// tells whether our client gave up on a stalled server.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace velmar::test {

class StallRelay {
 public:
  enum class Mode { Relay, Silent };

  explicit StallRelay(int target_port, Mode mode = Mode::Relay) : target_port_(target_port), mode_(mode) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) throw std::system_error(errno, std::generic_category(), "relay socket");
    sockaddr_in address = loopback(0);
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listen_fd_, 64) != 0) {
      int error = errno;
      ::close(listen_fd_);
      throw std::system_error(error, std::generic_category(), "relay bind");
    }
    socklen_t length = sizeof address;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    accept_wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (accept_wake_fd_ < 0) {
      int error = errno;
      ::close(listen_fd_);
      throw std::system_error(error, std::generic_category(), "relay eventfd");
    }
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  StallRelay(const StallRelay&) = delete;
  StallRelay& operator=(const StallRelay&) = delete;

  ~StallRelay() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake(accept_wake_fd_);
    acceptor_.join();
    {
      std::lock_guard lock(mutex_);
      for (auto& connection : connections_) wake(connection->wake_fd);
    }
    // No new connection can appear now that the acceptor is gone.
    for (auto& connection : connections_) {
      connection->thread.join();
      ::close(connection->wake_fd);
    }
    ::close(accept_wake_fd_);
    ::close(listen_fd_);
  }

  int port() const { return port_; }

  // From now on nothing is forwarded in either direction; bytes already read stay held.
  void stall() { set_stalled(true); }
  void resume() { set_stalled(false); }

  // Resets every open connection (both sides see a reset) and returns once they are closed. New connections
  // are still accepted afterwards.
  void drop() {
    std::unique_lock lock(mutex_);
    std::vector<Connection*> dropped;
    for (auto& connection : connections_) {
      if (connection->open) {
        connection->drop_requested = true;
        wake(connection->wake_fd);
        dropped.push_back(connection.get());
      }
    }
    changed_.wait(lock, [&] {
      for (auto* connection : dropped)
        if (connection->open) return false;
      return true;
    });
  }

  // Accepted connections whose client side is still open.
  int open_connections() const {
    std::lock_guard lock(mutex_);
    return open_count_;
  }
  int accepted_connections() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(connections_.size());
  }

  // Waits until open_connections() == count; false when the limit passes first.
  bool wait_for_open_connections(int count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return open_count_ == count; });
  }
  // Waits until at least count connections have been accepted.
  bool wait_for_accepted_connections(int count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return static_cast<int>(connections_.size()) >= count; });
  }

 private:
  struct Connection {
    int client_fd = -1;
    int server_fd = -1;
    int wake_fd = -1;
    bool open = true;
    bool drop_requested = false;
    std::thread thread;
  };

  // Bytes read from one side and not yet written to the other.
  struct Pending {
    std::vector<char> bytes = std::vector<char>(64 * 1024);
    size_t begin = 0;
    size_t end = 0;
    bool empty() const { return begin == end; }
  };

  static sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }

  static void wake(int fd) {
    uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(fd, &one, sizeof one);
  }
  static void drain(int fd) {
    uint64_t count = 0;
    [[maybe_unused]] auto got = ::read(fd, &count, sizeof count);
  }

  static void set_no_delay(int fd) {
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  // A close after a zero linger sends a reset instead of a FIN.
  static void close_with_reset(int fd) {
    if (fd < 0) return;
    linger abort_on_close{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
    ::close(fd);
  }

  void set_stalled(bool stalled) {
    std::lock_guard lock(mutex_);
    stalled_ = stalled;
    for (auto& connection : connections_)
      if (connection->open) wake(connection->wake_fd);
  }

  void accept_loop() {
    while (true) {
      pollfd waiting[2] = {{listen_fd_, POLLIN, 0}, {accept_wake_fd_, POLLIN, 0}};
      if (::poll(waiting, 2, -1) < 0 && errno != EINTR) return;
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      if ((waiting[0].revents & POLLIN) == 0) continue;
      int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (client < 0) continue;
      // Without its wake-up descriptor the connection could never be stalled, dropped or stopped.
      int wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (wake_fd < 0) {
        ::close(client);
        continue;
      }
      auto connection = std::make_unique<Connection>();
      connection->client_fd = client;
      connection->wake_fd = wake_fd;
      auto* raw = connection.get();
      connections_.push_back(std::move(connection));
      ++open_count_;
      raw->thread = std::thread([this, raw] { serve(*raw); });
      changed_.notify_all();
    }
  }

  // Runs on the connection's own thread, which alone touches its sockets.
  void serve(Connection& connection) {
    bool reset = false;
    if (mode_ == Mode::Relay && connect_target(connection)) {
      reset = relay(connection);
    } else if (mode_ == Mode::Silent) {
      reset = hold_silently(connection);
    }
    std::lock_guard lock(mutex_);
    if (reset) {
      close_with_reset(connection.client_fd);
      close_with_reset(connection.server_fd);
    } else {
      ::close(connection.client_fd);
      if (connection.server_fd >= 0) ::close(connection.server_fd);
    }
    connection.open = false;
    --open_count_;
    changed_.notify_all();
  }

  bool connect_target(Connection& connection) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address = loopback(target_port_);
    // Blocking on loopback: it either connects or is refused at once.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    set_no_delay(fd);
    set_no_delay(connection.client_fd);
    connection.server_fd = fd;
    return true;
  }

  // What the connection's thread is told to do next.
  enum class Order { Go, Stall, Drop, Stop };
  Order order(const Connection& connection) const {
    if (stopping_) return Order::Stop;
    if (connection.drop_requested) return Order::Drop;
    return stalled_ ? Order::Stall : Order::Go;
  }

  // True when the connection ends with a reset (drop, or a peer's reset).
  bool relay(Connection& connection) {
    Pending up;    // client to server
    Pending down;  // server to client
    bool client_eof = false;
    bool server_eof = false;
    while (true) {
      Order now;
      {
        std::lock_guard lock(mutex_);
        now = order(connection);
      }
      if (now == Order::Stop) return false;
      if (now == Order::Drop) return true;
      pollfd waiting[3] = {{connection.wake_fd, POLLIN, 0}, {connection.client_fd, 0, 0},
                           {connection.server_fd, 0, 0}};
      if (now == Order::Stall) {
        // Only watch for the client going away; the server is not looked at.
        waiting[1].events = POLLRDHUP;
        waiting[2].fd = -1;
      } else {
        waiting[1].events = static_cast<short>((up.empty() && !client_eof ? POLLIN : 0) | (down.empty() ? 0 : POLLOUT));
        waiting[2].events = static_cast<short>((down.empty() && !server_eof ? POLLIN : 0) | (up.empty() ? 0 : POLLOUT));
      }
      if (::poll(waiting, 3, -1) < 0) {
        if (errno == EINTR) continue;
        return true;
      }
      if (waiting[0].revents & POLLIN) drain(connection.wake_fd);
      // The client went away while stalled: pass its reset on, or just close.
      if (now == Order::Stall && (waiting[1].revents & (POLLERR | POLLHUP | POLLRDHUP)))
        return (waiting[1].revents & POLLERR) != 0;

      std::lock_guard lock(mutex_);
      // A stall() or drop() that came in while polling wins over what poll reported.
      if (order(connection) != Order::Go || now != Order::Go) continue;
      if ((waiting[1].revents | waiting[2].revents) & POLLERR) return true;
      if (!pump(connection.client_fd, up, client_eof, waiting[1].revents)) return true;
      if (!pump(connection.server_fd, down, server_eof, waiting[2].revents)) return true;
      if (!flush(connection.server_fd, up)) return true;
      if (!flush(connection.client_fd, down)) return true;
      // A side that has closed ends the connection once what it sent has been passed on.
      if ((client_eof && up.empty()) || (server_eof && down.empty())) return false;
      // A socket that hung up with nothing left to read.
      if ((waiting[1].revents & POLLHUP) && !(waiting[1].revents & POLLIN)) return false;
      if ((waiting[2].revents & POLLHUP) && !(waiting[2].revents & POLLIN)) return false;
    }
  }

  // Reads what is ready into an empty buffer; false on a read error.
  static bool pump(int fd, Pending& into, bool& eof, short revents) {
    if (!(revents & (POLLIN | POLLHUP)) || !into.empty() || eof) return true;
    ssize_t got = ::read(fd, into.bytes.data(), into.bytes.size());
    if (got > 0) {
      into.begin = 0;
      into.end = static_cast<size_t>(got);
    } else if (got == 0) {
      eof = true;
    } else if (errno != EAGAIN && errno != EINTR) {
      return false;
    }
    return true;
  }

  // Writes what the buffer holds as far as the socket takes it; false on a write error.
  static bool flush(int fd, Pending& from) {
    if (from.empty()) return true;
    ssize_t sent = ::send(fd, from.bytes.data() + from.begin, from.end - from.begin, MSG_NOSIGNAL);
    if (sent > 0) {
      from.begin += static_cast<size_t>(sent);
    } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
      return false;
    }
    return true;
  }

  // Silent mode: never reads, never writes; ends when the client goes away, on drop or on stop.
  bool hold_silently(Connection& connection) {
    while (true) {
      {
        std::lock_guard lock(mutex_);
        Order now = order(connection);
        if (now == Order::Stop) return false;
        if (now == Order::Drop) return true;
      }
      pollfd waiting[2] = {{connection.wake_fd, POLLIN, 0}, {connection.client_fd, POLLRDHUP, 0}};
      if (::poll(waiting, 2, -1) < 0 && errno != EINTR) return true;
      if (waiting[0].revents & POLLIN) drain(connection.wake_fd);
      if (waiting[1].revents & POLLERR) return true;
      if (waiting[1].revents & (POLLHUP | POLLRDHUP)) return false;
    }
  }

  const int target_port_;
  const Mode mode_;
  int listen_fd_ = -1;
  int accept_wake_fd_ = -1;
  int port_ = 0;
  std::thread acceptor_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  bool stalled_ = false;
  int open_count_ = 0;
  std::vector<std::unique_ptr<Connection>> connections_;
};

}  // namespace velmar::test
