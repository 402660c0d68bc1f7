// The stalling relay fixture itself: it relays a real sshd's banner, passes
// bytes both ways unchanged, goes silent on stall() without closing, resets on
// drop(), and counts a connection as gone once the client closes it.
#include "stall_relay.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace velmar::test {
namespace {

using namespace std::chrono_literals;

// How long "nothing arrives" is watched; a stall has no end to wait for.
constexpr auto kSilence = 300ms;
// Bounds waits that are expected to succeed. They return as soon as their event comes, so only a
// failing run spends the full time.
constexpr auto kLimit = 5000ms;

// Sole owner of one descriptor, with -1 meaning none. Declaring the moves removes the copies, so
// two objects never close the same number.
class Socket {
 public:
  explicit Socket(int fd = -1) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Socket& operator=(Socket&& other) noexcept {
    // The descriptor held before goes to other and is closed when that object dies, which for a
    // temporary is the end of the statement.
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Socket() { close(); }
  void close() {
    // fd_ becomes -1 before the close, so the destructor does nothing after an explicit close().
    // Closing twice could hit a number the relay's threads have since been given.
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

Socket connect_to(int port) {
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address = loopback(port);
  // A refused connection comes back as an empty Socket, which callers detect by fd() being
  // negative.
  if (::connect(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return Socket();
  return socket;
}

// A listening socket on a free loopback port, standing in for a server.
struct Listener {
  Socket socket;
  int port = 0;

  // Binding to port 0 lets the kernel choose a free port, which getsockname then writes back into
  // address. If a step fails, port stays 0.
  Listener() : socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    if (::bind(socket.fd(), raw, sizeof address) == 0 && ::listen(socket.fd(), 8) == 0 &&
        ::getsockname(socket.fd(), raw, &length) == 0)
      port = ntohs(address.sin_port);
  }

  // Polls first, so a relay that never connects gives an empty Socket instead of a blocked accept.
  // A limit of 0ms only checks what is already queued.
  Socket accept_within(std::chrono::milliseconds limit) {
    pollfd waiting{socket.fd(), POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(limit.count())) != 1) return Socket();
    return Socket(::accept4(socket.fd(), nullptr, nullptr, SOCK_CLOEXEC));
  }
};

// Blocks while the socket is full and returns quietly on an error, so a failed write shows up as
// missing bytes at the reader. MSG_NOSIGNAL keeps a closed peer from killing the test process with
// SIGPIPE.
void write_all(const Socket& socket, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t sent = ::send(socket.fd(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent <= 0) return;
    done += static_cast<size_t>(sent);
  }
}

// What one wait for input ends with.
struct Arrival {
  enum Kind { Bytes, Nothing, Closed, Reset, Failed } kind;
  std::string bytes;
};

// Does a single read of at most 16 KiB, so Bytes may hold just part of what the peer sent. poll
// also wakes for a close or a reset, and the read then tells them apart.
Arrival read_within(const Socket& socket, std::chrono::milliseconds limit) {
  pollfd waiting{socket.fd(), POLLIN, 0};
  int ready = ::poll(&waiting, 1, static_cast<int>(limit.count()));
  if (ready == 0) return {Arrival::Nothing, {}};
  char buffer[16 * 1024];
  ssize_t got = ::read(socket.fd(), buffer, sizeof buffer);
  if (got > 0) return {Arrival::Bytes, std::string(buffer, static_cast<size_t>(got))};
  if (got == 0) return {Arrival::Closed, {}};
  return {errno == ECONNRESET ? Arrival::Reset : Arrival::Failed, {}};
}

// Exactly count bytes, or what came before a close, reset or the limit.
std::string read_exactly(const Socket& socket, size_t count, std::chrono::milliseconds limit) {
  std::string bytes;
  // One deadline covers all the reads, so bytes that trickle in cannot stretch the limit.
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (bytes.size() < count) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) break;
    Arrival arrival = read_within(socket, left);
    if (arrival.kind != Arrival::Bytes) break;
    bytes += arrival.bytes;
  }
  return bytes;
}

// A client connected through the relay and the server end it reached.
struct RelayedPair {
  Socket client;
  Socket server;
};

class StallRelayTest : public ::testing::Test {
 protected:
  // The client's connect is what makes the relay open its own connection to target_, hence the
  // order. If that never arrives, server stays empty, which the tests assert on first.
  RelayedPair connect_through(StallRelay& relay) {
    RelayedPair pair;
    pair.client = connect_to(relay.port());
    pair.server = target_.accept_within(kLimit);
    return pair;
  }

  Listener target_;
};

TEST_F(StallRelayTest, RelaysBothWaysByteForByte) {
  StallRelay relay(target_.port);
  auto pair = connect_through(relay);
  ASSERT_GE(pair.server.fd(), 0) << "the relay never reached its target";

  // Every byte value, and more than a socket's send buffer grows to (4 MiB by default), so that with the reading
  // started late the relay meets full sockets and partial writes.
  std::string payload(6 * 1024 * 1024 + 17, '\0');
  // The i / 251 term keeps successive blocks from being alike, so a lost or repeated relay buffer
  // (64 KiB) shows. Byte 0 is 0, while byte 65536 is 261 & 0xff = 5; with i * 131 alone both would
  // be 0.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>((i * 131 + i / 251) & 0xff);

  struct Direction {
    const char* name;
    const Socket& from;
    const Socket& to;
  };
  for (const Direction& direction : {Direction{"client to server", pair.client, pair.server},
                                     Direction{"server to client", pair.server, pair.client}}) {
    SCOPED_TRACE(direction.name);
    // The payload does not fit in the socket buffers, so sending it from this thread would block
    // before the reading began.
    std::thread writer([&] { write_all(direction.from, payload); });
    std::this_thread::sleep_for(200ms);
    std::string received = read_exactly(direction.to, payload.size(), kLimit);
    // Must come before the join, which would otherwise wait on a blocked send, and the join before
    // the ASSERT, whose early return would destroy a joinable thread and terminate the program.
    if (received.size() != payload.size()) ::shutdown(direction.from.fd(), SHUT_RDWR);  // frees a blocked writer
    writer.join();
    ASSERT_EQ(received.size(), payload.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of payload.
    EXPECT_TRUE(received == payload) << "the relayed bytes differ from the sent ones";
  }
}

TEST_F(StallRelayTest, StallSilencesBothDirectionsWithoutClosingAndResumeDeliversTheHeldBytes) {
  StallRelay relay(target_.port);
  auto pair = connect_through(relay);
  ASSERT_GE(pair.server.fd(), 0);

  // No pause is needed after this: the relay rechecks its order under the mutex that stall() takes
  // before it moves bytes, so nothing written from here on is forwarded.
  relay.stall();
  write_all(pair.client, "up");
  write_all(pair.server, "down");
  EXPECT_EQ(read_within(pair.server, kSilence).kind, Arrival::Nothing);
  EXPECT_EQ(read_within(pair.client, kSilence).kind, Arrival::Nothing);
  EXPECT_EQ(relay.open_connections(), 1);

  relay.resume();
  EXPECT_EQ(read_exactly(pair.server, 2, kLimit), "up");
  EXPECT_EQ(read_exactly(pair.client, 4, kLimit), "down");
}

TEST_F(StallRelayTest, ClientClosingEndsTheConnectionWhetherRelayingOrStalled) {
  for (bool stalled : {false, true}) {
    SCOPED_TRACE(stalled ? "stalled" : "relaying");
    StallRelay relay(target_.port);
    auto pair = connect_through(relay);
    ASSERT_GE(pair.server.fd(), 0);
    ASSERT_TRUE(relay.wait_for_open_connections(1, kLimit));
    if (stalled) relay.stall();

    pair.client.close();
    // While relaying, the close is seen as an end of file; while stalled, nothing is read and only
    // POLLRDHUP reveals it.
    EXPECT_TRUE(relay.wait_for_open_connections(0, kLimit)) << relay.open_connections() << " still open";
    // Ended connections stay in the relay's list, so this count does not go down.
    EXPECT_EQ(relay.accepted_connections(), 1);
    EXPECT_EQ(read_within(pair.server, kLimit).kind, Arrival::Closed);
  }
}

TEST_F(StallRelayTest, ServerClosingReachesTheClientAfterItsLastBytes) {
  StallRelay relay(target_.port);
  auto pair = connect_through(relay);
  ASSERT_GE(pair.server.fd(), 0);

  write_all(pair.server, "bye");
  pair.server.close();
  EXPECT_EQ(read_exactly(pair.client, 3, kLimit), "bye");
  // The relay has no half-close: once the server's last bytes are passed on, it closes both sides,
  // though this client is still open.
  EXPECT_EQ(read_within(pair.client, kLimit).kind, Arrival::Closed);
  EXPECT_TRUE(relay.wait_for_open_connections(0, kLimit));
}

TEST_F(StallRelayTest, DropResetsBothSidesAndLaterConnectionsAreRelayed) {
  StallRelay relay(target_.port);
  auto first = connect_through(relay);
  ASSERT_GE(first.server.fd(), 0);
  ASSERT_TRUE(relay.wait_for_open_connections(1, kLimit));

  relay.drop();
  // Checked without waiting, because drop() returns only after the connection's thread has closed
  // both sockets and lowered the count.
  EXPECT_EQ(relay.open_connections(), 0);
  EXPECT_EQ(read_within(first.client, kLimit).kind, Arrival::Reset);
  EXPECT_EQ(read_within(first.server, kLimit).kind, Arrival::Reset);

  // The drop request is stored per connection, so a new one starts without it.
  auto second = connect_through(relay);
  ASSERT_GE(second.server.fd(), 0);
  write_all(second.client, "again");
  EXPECT_EQ(read_exactly(second.server, 5, kLimit), "again");
}

TEST_F(StallRelayTest, DestroyingTheRelayClosesItsConnectionsEvenWhenStalled) {
  // Declared outside the block so that both ends outlive the relay and can observe what its
  // destructor does.
  RelayedPair pair;
  {
    StallRelay relay(target_.port);
    pair = connect_through(relay);
    ASSERT_GE(pair.server.fd(), 0);
    relay.stall();
  }
  // Stopping takes precedence over a stall and uses a plain close, so the peers see an orderly
  // end, not a reset. The destructor joins the threads, so it has already happened here.
  EXPECT_EQ(read_within(pair.client, kLimit).kind, Arrival::Closed);
  EXPECT_EQ(read_within(pair.server, kLimit).kind, Arrival::Closed);
}

TEST_F(StallRelayTest, SilentModeAcceptsAndNeverAnswersNorConnects) {
  StallRelay relay(target_.port, StallRelay::Mode::Silent);
  Socket client = connect_to(relay.port());
  ASSERT_GE(client.fd(), 0);
  // connect() succeeds as soon as the kernel queues the connection, possibly before the relay
  // accepts it, so the count has to be waited for.
  ASSERT_TRUE(relay.wait_for_open_connections(1, kLimit));

  write_all(client, "SSH-2.0-hello\r\n");
  EXPECT_EQ(read_within(client, kSilence).kind, Arrival::Nothing);
  // The silent wait above has already given the relay time to connect, so one immediate check is
  // enough.
  EXPECT_EQ(target_.accept_within(0ms).fd(), -1) << "a silent relay must not reach its target";

  client.close();
  EXPECT_TRUE(relay.wait_for_open_connections(0, kLimit));
}

// The first line, up to LF, or nullopt.
std::optional<std::string> read_line(const Socket& socket, std::chrono::milliseconds limit) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (line.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) return std::nullopt;
    Arrival arrival = read_within(socket, left);
    if (arrival.kind != Arrival::Bytes) return std::nullopt;
    line += arrival.bytes;
  }
  // Drops the LF and whatever followed it in the same read, but keeps a CR: "a\r\nb" gives "a\r".
  return line.substr(0, line.find('\n'));
}

TEST(StallRelayWithSshd, RelaysTheBannerAndStallsTheKeyExchange) {
  const char* port = std::getenv("VELMAR_SSHD_PORT");
  if (port == nullptr || std::getenv("VELMAR_TEST_SSHD") == nullptr)
    GTEST_SKIP() << "no loopback sshd: run these tests as root under tests/servers/sshd.sh";
  StallRelay relay(std::stoi(port));
  Socket client = connect_to(relay.port());
  ASSERT_GE(client.fd(), 0);

  auto banner = read_line(client, kLimit);
  ASSERT_TRUE(banner.has_value()) << "no banner through the relay";
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(banner->rfind("SSH-2.0-OpenSSH_", 0), 0u) << *banner;

  // The server's key exchange comes only after our banner: nothing while stalled, then it.
  relay.stall();
  write_all(client, "SSH-2.0-VelmarRelayCheck\r\n");
  EXPECT_EQ(read_within(client, kSilence).kind, Arrival::Nothing);
  relay.resume();
  EXPECT_EQ(read_within(client, kLimit).kind, Arrival::Bytes);
}

}  // namespace
}  // namespace velmar::test
