#pragma once
// The FTP integration tests' view of tests/servers/ftp.sh: its servers and
// user, a runtime, a pool, and a folder of the test's own under the user's root.
#include "ftp/ftp_commands.hpp"
#include "runtime/runtime.hpp"
#include "server_test_support.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmar::ftp::testing {

namespace fs = std::filesystem;

using velmar::test::env;
using velmar::test::error_of;
using velmar::test::sync;
using velmar::test::wait_until;

inline std::uint16_t env_port(const char* name) { return static_cast<std::uint16_t>(std::stoi(env(name))); }

// Every command a server logged, with the pid of the session process that took it, in the log's order. vsftpd
// writes `[pid N] ... FTP command: Client "ADDRESS", "LINE"`, ProFTPD (the harness's LogFormat) `[N] WORD "LINE"
// CODE "REPLY"`.
inline std::vector<std::pair<std::string, std::string>> logged_commands(const std::string& log_path) {
  std::ifstream log(log_path);
  std::vector<std::pair<std::string, std::string>> commands;  // pid, command
  std::string line;
  const std::regex vsftpd(R"re(\[pid (\d+)\].*FTP command: Client "[^"]*", "(.*)"$)re");
  const std::regex proftpd(R"re(^\S+ \S+ \[(\d+)\] \S+ "(.*?)" (?:\d{3}|-) ".*"$)re");
  while (std::getline(log, line)) {
    std::smatch match;
    if (std::regex_search(line, match, vsftpd) || std::regex_search(line, match, proftpd)) {
      commands.emplace_back(match[1], match[2]);
    }
  }
  return commands;
}

// The commands one session sent, read from a server's protocol log: the session that sent `marker`.
inline std::vector<std::string> session_commands(const std::string& log_path, const std::string& marker) {
  const auto commands = logged_commands(log_path);
  std::string pid;
  for (const auto& [who, command] : commands) {
    if (command == marker) pid = who;
  }
  std::vector<std::string> sent;
  for (const auto& [who, command] : commands) {
    if (who == pid && !pid.empty()) sent.push_back(command);
  }
  return sent;
}

// The pid that logged `marker` (the session process that handles the commands), or 0.
inline pid_t session_pid(const std::string& log_path, const std::string& marker) {
  pid_t pid = 0;
  for (const auto& [who, command] : logged_commands(log_path)) {
    if (command == marker) pid = std::stoi(who);
  }
  return pid;
}

// A real server of the harness, and where it logs what it was sent.
struct FtpServer {
  const char* name;
  const char* tag;  // in file names, so the servers of one table never meet on the disk
  const char* port_variable;
  bool secure;
  const char* log_variable;
};
inline const FtpServer kVsftpdPlain{"vsftpd plain", "plain", "VELMAR_FTP_PLAIN_PORT", false, "VELMAR_FTP_PLAIN_LOG"};
inline const FtpServer kVsftpdTls{"vsftpd explicit TLS", "tls", "VELMAR_FTP_TLS_PORT", true, "VELMAR_FTP_TLS_LOG"};
inline const FtpServer kProftpdTls{"ProFTPD explicit TLS", "proftpd", "VELMAR_PROFTPD_PORT", true, "VELMAR_PROFTPD_LOG"};

inline void PrintTo(const FtpServer& server, std::ostream* out) { *out << server.name; }

// Whether the harness runs this server: ProFTPD only where setup.sh could unpack it.
inline bool server_runs(const FtpServer& server) { return !env(server.port_variable).empty(); }

// The servers a table runs over: vsftpd plain and TLS, and ProFTPD when it runs.
inline std::vector<FtpServer> real_servers() {
  std::vector<FtpServer> servers{kVsftpdPlain, kVsftpdTls};
  if (server_runs(kProftpdTls)) servers.push_back(kProftpdTls);
  return servers;
}

class FtpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (env("VELMAR_TEST_FTP") != "1") GTEST_SKIP() << "no loopback vsftpd: run these tests as root under tests/servers/ftp.sh";
    // Tests run side by side against the same servers and user: each works in a folder of its own.
    folder_ = "/t" + std::to_string(::getpid()) + "-" + std::to_string(counter_++);
    make_dir(folder_);
    pool_.set_lost_listener([this](const std::string& id) {
      std::lock_guard lock(lost_mutex_);
      lost_.push_back(id);
    });
  }
  void TearDown() override {
    sync(runtime_, pool_.take_all(std::chrono::steady_clock::now() + std::chrono::seconds(5)));
    if (!folder_.empty()) {
      std::error_code ignored;
      fs::remove_all(disk(folder_), ignored);
    }
  }

  static std::uint16_t plain_port() { return env_port("VELMAR_FTP_PLAIN_PORT"); }
  static std::uint16_t tls_port() { return env_port("VELMAR_FTP_TLS_PORT"); }

  FtpConnectParams params(std::uint16_t port, bool secure, std::string host = "127.0.0.1") {
    FtpConnectParams params;
    params.host = std::move(host);
    params.port = port;
    params.user = env("VELMAR_FTP_USER");
    params.password = runtime::SecretText::copy_of(env("VELMAR_FTP_PASSWORD"));
    params.secure = secure;
    return params;
  }
  std::string connect(FtpConnectParams p) {
    return sync(runtime_, ftp_connect(pool_, runtime_.blocking_pool(), std::move(p), {})).get<std::string>();
  }
  std::string connect_error(FtpConnectParams p) {
    return error_of(runtime_, ftp_connect(pool_, runtime_.blocking_pool(), std::move(p), {}));
  }
  std::string connect_to(const FtpServer& server) { return connect(params(env_port(server.port_variable), server.secure)); }
  // The fake server, logged in as one of its users (each password "pw").
  std::string fake(const char* user) {
    FtpConnectParams p = params(env_port("VELMAR_FAKE_FTP_PORT"), false);
    p.user = user;
    p.password = runtime::SecretText::copy_of("pw");
    return connect(std::move(p));
  }
  static bool has_fake() { return !env("VELMAR_FAKE_FTP_PORT").empty(); }
  std::shared_ptr<FtpConnection> connection(const std::string& id) { return sync(runtime_, pool_.find(id)); }
  // The ids the pool reported lost, in order.
  std::vector<std::string> lost() {
    std::lock_guard lock(lost_mutex_);
    return lost_;
  }
  // Waits until the pool has reported `id` lost, with a limit only a hang reaches.
  bool reported_lost(const std::string& id) {
    return wait_until([&] {
      const auto seen = lost();
      return std::find(seen.begin(), seen.end(), id) != seen.end();
    });
  }

  // Where a server path lies on the local disk.
  static fs::path disk(const std::string& path) { return fs::path(env("VELMAR_FTP_ROOT")) / path.substr(1); }
  // Made on the disk for the user, so the server may remove it.
  static void own(const fs::path& path) {
    const passwd* user = ::getpwnam(env("VELMAR_FTP_USER").c_str());
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(::lchown(path.c_str(), user->pw_uid, user->pw_gid), 0) << path;
  }
  static void make_dir(const std::string& path) {
    fs::create_directories(disk(path));
    own(disk(path));
  }
  static void make_file(const std::string& path, const std::string& contents = "x") {
    std::ofstream(disk(path)) << contents;
    own(disk(path));
  }

  runtime::Runtime runtime_{4, 2};
  std::mutex lost_mutex_;
  std::vector<std::string> lost_;  // guarded by lost_mutex_
  FtpPool pool_;
  std::string folder_;
  static inline int counter_ = 0;
};

}  // namespace velmar::ftp::testing
