#include "runtime/tcp_connect.hpp"

#include "runtime/deadline.hpp"
#include "runtime/runtime.hpp"

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <netdb.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace {

// A name whose lookup answers only once the test lets it, like a slow DNS server. Every other name goes to the
// system's resolver.
constexpr const char* kSlowName = "slow-answer.velmar.test";

struct SlowAnswer {
  std::mutex mutex;
  std::condition_variable changed;
  bool asked = false;
  bool released = false;

  void arm() {
    std::lock_guard lock(mutex);
    asked = false;
    released = false;
  }
  void release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
};
SlowAnswer slow_answer;

}  // namespace

extern "C" int getaddrinfo(const char* name, const char* service, const addrinfo* hints, addrinfo** found) {
  if (name != nullptr && std::strcmp(name, kSlowName) == 0) {
    std::unique_lock lock(slow_answer.mutex);
    slow_answer.asked = true;
    slow_answer.changed.notify_all();
    slow_answer.changed.wait(lock, [] { return slow_answer.released; });
    return EAI_NONAME;
  }
  using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static const auto system_lookup = reinterpret_cast<Lookup>(::dlsym(RTLD_NEXT, "getaddrinfo"));
  return system_lookup(name, service, hints, found);
}

namespace velmar::runtime {
namespace {

using namespace std::chrono_literals;
using asio::ip::tcp;

const asio::ip::address kLoopback = asio::ip::make_address("127.0.0.1");
// TCP to the broadcast address fails at once with "network unreachable".
const tcp::endpoint kUnreachable(asio::ip::make_address("255.255.255.255"), 9);

// A port on the loopback host where nothing listens.
std::uint16_t closed_port() {
  asio::io_context io;
  tcp::acceptor probe(io, tcp::endpoint(kLoopback, 0));
  return probe.local_endpoint().port();
}

std::string os_text(int code) {
  return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
}

std::size_t open_descriptors() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
}

// A future's value must be default-constructible; a socket is not.
asio::awaitable<std::optional<tcp::socket>> held(asio::awaitable<tcp::socket> task) {
  tcp::socket socket = co_await std::move(task);
  co_return std::optional<tcp::socket>(std::move(socket));
}

class TcpConnect : public ::testing::Test {
 protected:
  template <class T>
  T run(asio::awaitable<T> task) {
    return asio::co_spawn(runtime_.io(), std::move(task), asio::use_future).get();
  }
  tcp::socket connect(asio::awaitable<tcp::socket> task) { return std::move(*run(held(std::move(task)))); }

  // The failure of a connect that must fail.
  TcpConnectError failure(asio::awaitable<tcp::socket> task) {
    try {
      connect(std::move(task));
    } catch (const TcpConnectError& error) {
      return error;
    }
    ADD_FAILURE() << "connected";
    return TcpConnectError(TcpFailure::other, "connected");
  }

  asio::io_context server_io_;
  tcp::acceptor listener_{server_io_, tcp::endpoint(kLoopback, 0)};
  std::uint16_t listening_port() const { return listener_.local_endpoint().port(); }
  runtime::Runtime runtime_{2, 1};
};

TEST_F(TcpConnect, NameConnectsToTheLoopbackListenerWithNoDelay) {
  tcp::socket socket = connect(connect_tcp("localhost", listening_port(), runtime_.blocking_pool()));
  EXPECT_EQ(socket.remote_endpoint(), tcp::endpoint(kLoopback, listening_port()));
  tcp::no_delay no_delay;
  socket.get_option(no_delay);
  EXPECT_TRUE(no_delay.value());
  // The SSH session takes the descriptor over.
  int fd = socket.release();
  EXPECT_GE(fd, 0);
  ::close(fd);
}

TEST_F(TcpConnect, AddressesAreTriedInOrderUntilOneConnects) {
  const tcp::endpoint listening(kLoopback, listening_port());
  tcp::socket socket = connect(connect_first_of({kUnreachable, tcp::endpoint(kLoopback, closed_port()), listening}));
  EXPECT_EQ(socket.remote_endpoint(), listening);
}

TEST_F(TcpConnect, TheLastAddressTriedGivesTheFailure) {
  const tcp::endpoint refusing(kLoopback, closed_port());

  TcpConnectError refused = failure(connect_first_of({kUnreachable, refusing}));
  EXPECT_EQ(refused.kind(), TcpFailure::refused);
  EXPECT_EQ(std::string(refused.what()), os_text(ECONNREFUSED));

  TcpConnectError unreachable = failure(connect_first_of({refusing, kUnreachable}));
  EXPECT_EQ(unreachable.kind(), TcpFailure::other);
  EXPECT_EQ(std::string(unreachable.what()), os_text(ENETUNREACH));
}

TEST_F(TcpConnect, LiteralAddressIsUsedDirectly) {
  EXPECT_EQ(failure(connect_tcp("127.0.0.1", closed_port(), runtime_.blocking_pool())).kind(), TcpFailure::refused);
  tcp::socket socket = connect(connect_tcp("127.0.0.1", listening_port(), runtime_.blocking_pool()));
  EXPECT_TRUE(socket.is_open());
}

TEST_F(TcpConnect, NamesThatNameNoHostAreNotFound) {
  const std::vector<std::string> hosts = {"nonexistent.invalid", "", std::string("127.0.0.1\0.evil", 15)};
  for (const auto& host : hosts) {
    // The listener must not be reached through a name cut short or left empty.
    EXPECT_EQ(failure(connect_tcp(host, listening_port(), runtime_.blocking_pool())).kind(), TcpFailure::not_found) << host;
  }
  EXPECT_EQ(failure(connect_first_of({})).kind(), TcpFailure::not_found);
}

TEST_F(TcpConnect, CancelledConnectStopsAndClosesItsSocket) {
  // With a backlog of 0 and one connection waiting, the next handshake gets no answer.
  tcp::acceptor stalled(server_io_, tcp::endpoint(kLoopback, 0));
  stalled.listen(0);
  const tcp::endpoint stalled_at = stalled.local_endpoint();
  tcp::socket waiting(server_io_);
  waiting.connect(stalled_at);

  // The runtime opens its reactor's descriptors with its first socket.
  connect(connect_tcp("127.0.0.1", listening_port(), runtime_.blocking_pool()));
  const std::size_t before = open_descriptors();
  std::optional<tcp::socket> outcome =
      run(runtime::with_deadline(connect_tcp("127.0.0.1", stalled_at.port(), runtime_.blocking_pool()), 200ms));
  if (outcome) GTEST_SKIP() << "this system completes handshakes beyond a full backlog";
  EXPECT_EQ(open_descriptors(), before);
}

TEST_F(TcpConnect, OneSlowLookupHoldsUpNoOtherConnect) {
  // One worker: a lookup run on it instead of the pool would hold up everything else.
  runtime::Runtime runtime{1, 2};
  slow_answer.arm();
  struct Release {
    ~Release() { slow_answer.release(); }  // never leaves a pool thread waiting, whatever fails
  } release;
  auto slow = asio::co_spawn(runtime.io(), held(connect_tcp(kSlowName, listening_port(), runtime.blocking_pool())),
                             asio::use_future);
  {
    std::unique_lock lock(slow_answer.mutex);
    ASSERT_TRUE(slow_answer.changed.wait_for(lock, 60s, [] { return slow_answer.asked; }));
  }
  auto connect_now = [&](const char* host) {
    auto connecting = asio::co_spawn(runtime.io(), held(connect_tcp(host, listening_port(), runtime.blocking_pool())),
                                     asio::use_future);
    if (connecting.wait_for(60s) != std::future_status::ready) {
      slow_answer.release();  // lets the held-up connect finish, so the failure is reported instead of hanging
      ADD_FAILURE() << host << " waited for the slow lookup";
    }
    return connecting.get();
  };
  EXPECT_EQ(connect_now("127.0.0.1")->remote_endpoint(), tcp::endpoint(kLoopback, listening_port()));
  EXPECT_EQ(connect_now("localhost")->remote_endpoint(), tcp::endpoint(kLoopback, listening_port()));
  EXPECT_EQ(slow.wait_for(0s), std::future_status::timeout);

  slow_answer.release();
  try {
    slow.get();
    ADD_FAILURE() << "connected";
  } catch (const TcpConnectError& error) {
    EXPECT_EQ(error.kind(), TcpFailure::not_found);
  }
}

}  // namespace
}  // namespace velmar::runtime
