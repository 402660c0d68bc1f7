/*
 * Drives probe_server over real loopback sockets and checks either the JSON it answers or the text
 * of the CommandError it ends in. A small server on a thread of its own sends a chosen greeting,
 * while the fixture spawns the coroutine on a runtime and blocks the test thread on its future.
 * Tests of good answers read the banner and millis members; tests of failures compare error texts
 * through a helper that turns the exception into a string.
 */
#include "ssh/banner_probe.hpp"

#include "runtime/command_error.hpp"
#include "runtime/runtime.hpp"

#include <asio/co_spawn.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/use_future.hpp>
#include <asio/write.hpp>
#include <gtest/gtest.h>

#include <netdb.h>

#include <array>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velmar::ssh {
namespace {

using namespace std::chrono_literals;
using asio::ip::tcp;

const asio::ip::address kLoopback = asio::ip::make_address("127.0.0.1");
// The first limit bounds the connection, the second the wait for a greeting. With {1s, 100ms}, a
// stalled handshake is reported after 1 s and a silent server after 100 ms.
const ProbeLimits kShortLimits{1s, 300ms};

// A loopback server that sends `greeting` (nothing when absent) to each
// connection and keeps it open until the client leaves.
class GreetingServer {
 public:
  explicit GreetingServer(std::optional<std::string> greeting) : greeting_(std::move(greeting)) {
    // The first accept has to be pending before the thread starts, because run() returns at once
    // when the context has no work.
    accept_next();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~GreetingServer() {
    // stop() ends run() although an accept and reads are still pending. The join must come before
    // the members go, since the handlers use them.
    io_.stop();
    thread_.join();
  }
  std::uint16_t port() const { return port_; }

 private:
  void accept_next() {
    acceptor_.async_accept([this](asio::error_code error, tcp::socket socket) {
      if (error) return;
      // Shared ownership keeps the connection open after this handler returns; a plain local
      // socket would close here and end the client's read early.
      auto peer = std::make_shared<tcp::socket>(std::move(socket));
      if (greeting_) asio::write(*peer, asio::buffer(*greeting_), error);
      drain(peer);
      accept_next();
    });
  }
  void drain(std::shared_ptr<tcp::socket> peer) {
    auto chunk = std::make_shared<std::array<char, 64>>();
    // The handler holds both the socket and its buffer, so they live as long as a read is pending.
    // When the client leaves, no new read starts, the last reference goes and the socket closes.
    peer->async_read_some(asio::buffer(*chunk), [this, peer, chunk](asio::error_code error, std::size_t) {
      if (!error) drain(peer);
    });
  }

  std::optional<std::string> greeting_;
  asio::io_context io_;
  tcp::acceptor acceptor_{io_, tcp::endpoint(kLoopback, 0)};
  // Port 0 lets the system choose, so the real number is read back. This member must stay below
  // acceptor_, as members are initialised in the order of declaration.
  std::uint16_t port_ = acceptor_.local_endpoint().port();
  std::thread thread_;
};

// The acceptor closes on return, which leaves a port that was free a moment ago and where a
// connection is refused, as long as nobody else binds it meanwhile.
std::uint16_t closed_port() {
  asio::io_context io;
  tcp::acceptor probe(io, tcp::endpoint(kLoopback, 0));
  return probe.local_endpoint().port();
}

class BannerProbe : public ::testing::Test {
 protected:
  Json probe(std::string host, std::uint16_t port, ProbeLimits limits = kShortLimits) {
    // get() blocks until the coroutine ends and rethrows its exception here, which is what
    // probe_error catches.
    return asio::co_spawn(runtime_.io(), probe_server(runtime_.blocking_pool(), std::move(host), port, limits), asio::use_future).get();
  }
  // The error text of a probe that must fail.
  std::string probe_error(std::string host, std::uint16_t port, ProbeLimits limits = kShortLimits) {
    try {
      Json answer = probe(std::move(host), port, limits);
      // The prefix makes an unexpected success visible in the comparison, and
      // SilentConnectEndsAtTheConnectLimit tests for it to skip.
      return "answered " + answer.dump();
    } catch (const CommandError& error) {
      return error.what();
    }
  }
  Json banner_of(std::optional<std::string> greeting) {
    GreetingServer server(std::move(greeting));
    return probe("127.0.0.1", server.port())["banner"];
  }

  runtime::Runtime runtime_{2, 1};
};

std::string repeated(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

struct GreetingCase {
  const char* name;
  std::string greeting;
  Json banner;
};

TEST_F(BannerProbe, GreetingBecomesTheCleanedFirstLine) {
  // Controls go first, then the line is cut to 120 characters, then trimmed: 3 spaces and 300 b
  // are cut to 3 + 117, leaving 117 b. Only the escape byte itself is dropped, so "[0m" stays.
  // Each invalid byte becomes U+FFFD, and a line with nothing left gives null.
  const std::vector<GreetingCase> cases = {
      {"two lines ended by CR LF", "SSH-2.0-OpenSSH_9.2\r\nsecond line\r\n", "SSH-2.0-OpenSSH_9.2"},
      {"no line feed", "220 ready", "220 ready"},
      {"tab and escape dropped", "220\tready \x1b[0mnow", "220ready [0mnow"},
      {"CR inside the line dropped too", "a\rb\r\n", "ab"},
      {"C1 control dropped", "x\xc2\x85y\xc2\x9f", "xy"},
      {"300 characters", std::string(300, 'a'), std::string(120, 'a')},
      {"leading spaces count before trimming", "   " + std::string(300, 'b'), std::string(117, 'b')},
      {"characters, not bytes", repeated("\xc3\xa9", 130), repeated("\xc3\xa9", 120)},
      {"starts with a line feed", "\nSSH-2.0-late", nullptr},
      {"only blanks and controls", " \t \x01 \r\n", nullptr},
      {"invalid UTF-8", "220 caf\xe9 \xff ok", "220 caf\xef\xbf\xbd \xef\xbf\xbd ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(banner_of(c.greeting), c.banner) << c.name;
}

TEST_F(BannerProbe, AnswerHoldsBannerThenMillis) {
  GreetingServer server(std::string("SSH-2.0-test\r\n"));
  Json answer = probe("127.0.0.1", server.port());
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_EQ(answer.begin().key(), "banner");
  EXPECT_EQ(answer["banner"], "SSH-2.0-test");
  EXPECT_TRUE(answer["millis"].is_number_unsigned());
}

TEST_F(BannerProbe, SilentOrClosingServerGivesNullBanner) {
  GreetingServer silent(std::nullopt);
  Json answer = probe("127.0.0.1", silent.port(), ProbeLimits{1s, 100ms});
  EXPECT_TRUE(answer["banner"].is_null());
  EXPECT_TRUE(answer["millis"].is_number_unsigned());

  // The server accepts and closes at once: the read sees the end.
  asio::io_context io;
  tcp::acceptor closing(io, tcp::endpoint(kLoopback, 0));
  // accept() blocks, so it needs its own thread while the test thread waits in probe.
  std::thread closer([&] { closing.accept().close(); });
  EXPECT_TRUE(probe("127.0.0.1", closing.local_endpoint().port(), ProbeLimits{1s, 5s})["banner"].is_null());
  closer.join();
}

TEST_F(BannerProbe, HostIsTrimmedAndLimitedTo255Bytes) {
  GreetingServer server(std::string("220 hi\r\n"));
  EXPECT_EQ(probe(" \t127.0.0.1\xe2\x80\x83 ", server.port())["banner"], "220 hi");

  // Dots fall at indexes 63, 127 and 191, giving four labels of 63 characters, the longest DNS
  // allows: 4 * 63 + 3 = 255. The blanks added below show that trimming precedes the length check.
  std::string longest;
  while (longest.size() < 255) longest += longest.size() % 64 == 63 ? '.' : 'a';
  // 255 bytes pass the check and go on to name resolution.
  EXPECT_NE(probe_error("  " + longest + "  ", server.port()), "Hôte invalide.");
  EXPECT_EQ(probe_error(longest + "a", server.port()), "Hôte invalide.");
}

TEST_F(BannerProbe, ArgumentsAreCheckedHostFirstBeforeAnyConnection) {
  GreetingServer server(std::string("220 hi\r\n"));
  // Both arguments are bad here, so the answer shows which is checked first.
  EXPECT_EQ(probe_error("", 0), "Hôte invalide.");
  EXPECT_EQ(probe_error(" \t\n ", server.port()), "Hôte invalide.");
  EXPECT_EQ(probe_error("127.0.0.1", 0), "Port invalide.");
}

TEST_F(BannerProbe, ConnectFailuresAreNamed) {
  const std::uint16_t port = closed_port();
  EXPECT_EQ(probe_error("127.0.0.1", port),
            "Connexion refusée sur le port " + std::to_string(port) + " : rien n'écoute là.");
  EXPECT_EQ(probe_error("255.255.255.255", 22),
            "Connexion impossible : " + std::system_category().message(ENETUNREACH) + " (os error " +
                std::to_string(ENETUNREACH) + ")");
}

TEST_F(BannerProbe, UnknownNameIsHostNotFound) {
  addrinfo* found = nullptr;
  const int lookup = getaddrinfo("nonexistent.invalid", nullptr, nullptr, &found);
  if (found != nullptr) freeaddrinfo(found);
  // EAI_AGAIN means the resolver could not answer, which says nothing about the name.
  if (lookup == EAI_AGAIN) GTEST_SKIP() << "no name service reachable here";
  EXPECT_EQ(probe_error("nonexistent.invalid", 22), "Hôte introuvable.");
}

TEST_F(BannerProbe, SilentConnectEndsAtTheConnectLimit) {
  // With a backlog of 0 and one connection waiting, the next handshake gets no answer.
  asio::io_context io;
  tcp::acceptor stalled(io, tcp::endpoint(kLoopback, 0));
  stalled.listen(0);
  tcp::socket waiting(io);
  waiting.connect(stalled.local_endpoint());

  const std::string error = probe_error("127.0.0.1", stalled.local_endpoint().port(), ProbeLimits{1s, 100ms});
  if (error.starts_with("answered")) GTEST_SKIP() << "this system completes handshakes beyond a full backlog";
  EXPECT_EQ(error, "Pas de réponse après 1 s.");
}

TEST_F(BannerProbe, ProbesRunSideBySide) {
  // Servers cannot be moved, hence the pointers. All six probes are started before the first
  // get(), and each answer must carry its own server's number.
  std::vector<std::unique_ptr<GreetingServer>> servers;
  std::vector<std::future<Json>> answers;
  for (int i = 0; i < 6; ++i) {
    servers.push_back(std::make_unique<GreetingServer>("SSH-2.0-server" + std::to_string(i)));
    answers.push_back(asio::co_spawn(runtime_.io(), probe_server(runtime_.blocking_pool(), "localhost", servers.back()->port(), kShortLimits),
                                     asio::use_future));
  }
  for (int i = 0; i < 6; ++i) EXPECT_EQ(answers[i].get()["banner"], "SSH-2.0-server" + std::to_string(i));
}

}  // namespace
}  // namespace velmar::ssh
