// The loopback sshd of tests/servers/sshd.sh is real: it answers with an
// OpenSSH banner, and OpenSSH's own client (used here only to check the
// harness) logs in as the key user against the harness's known_hosts.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace velmar::ssh {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

class SshServerHarnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (env_or_empty("VELMAR_TEST_SSHD") != "1")
      GTEST_SKIP() << "no loopback sshd: run these tests as root under tests/servers/sshd.sh";
    port_ = std::stoi(env_or_empty("VELMAR_SSHD_PORT"));
  }

  int port_ = 0;
};

// Connected socket or -1; the connect is bounded so a dead server fails the test instead of hanging it.
int connect_loopback(int port, std::chrono::milliseconds limit) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  pollfd waiting{fd, POLLOUT, 0};
  int error = 0;
  socklen_t length = sizeof error;
  if (::poll(&waiting, 1, static_cast<int>(limit.count())) != 1 ||
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The first line the server sends, without its CR LF; nullopt on time-out or close.
std::optional<std::string> read_line(int fd, std::chrono::milliseconds limit) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (line.size() < 255) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd waiting{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) != 1) return std::nullopt;
    char c = 0;
    if (::read(fd, &c, 1) != 1) return std::nullopt;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    line.push_back(c);
  }
  return std::nullopt;
}

TEST_F(SshServerHarnessTest, ServerSendsOpenSshBannerOnPlainTcp) {
  int fd = connect_loopback(port_, 5000ms);
  ASSERT_GE(fd, 0) << "no TCP connection to 127.0.0.1:" << port_;
  auto banner = read_line(fd, 5000ms);
  ::close(fd);
  ASSERT_TRUE(banner.has_value()) << "no banner line within 5 s";
  EXPECT_EQ(banner->rfind("SSH-2.0-OpenSSH_", 0), 0u) << *banner;
}

struct RunResult {
  int status = -1;  // exit status, or -1 when killed or not started
  std::string output;
};

// Runs argv with stdin from /dev/null and stdout+stderr captured; killed after the limit.
RunResult run(const std::vector<std::string>& argv, std::chrono::seconds limit) {
  auto capture = fs::temp_directory_path() / ("velmar-ssh-harness-" + std::to_string(::getpid()) + ".out");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  RunResult result;
  int spawned = ::posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    result.output = "could not start " + argv[0];
    return result;
  }
  int wait_status = 0;
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (::waitpid(child, &wait_status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &wait_status, 0);
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  std::ifstream in(capture);
  std::ostringstream text;
  text << in.rdbuf();
  result.output = text.str();
  fs::remove(capture);
  return result;
}

TEST_F(SshServerHarnessTest, OpenSshClientLogsInAsKeyUser) {
  auto user = env_or_empty("VELMAR_SSH_KEY_USER");
  auto key = env_or_empty("VELMAR_SSH_KEY_KEY");
  auto known_hosts = env_or_empty("VELMAR_SSHD_KNOWN_HOSTS");
  ASSERT_FALSE(user.empty() || key.empty() || known_hosts.empty()) << "the harness exported no key user";

  auto result = run({"ssh", "-F", "/dev/null", "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=yes", "-o",
                     "IdentitiesOnly=yes", "-o", "UserKnownHostsFile=" + known_hosts, "-i", key, "-p",
                     std::to_string(port_), user + "@127.0.0.1", "true"},
                    30s);
  EXPECT_EQ(result.status, 0) << result.output;
}

}  // namespace
}  // namespace velmar::ssh
