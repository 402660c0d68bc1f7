#pragma once
// The FTP integration tests' view of tests/servers/ftp.sh: its servers and
// user, a runtime, a pool, and a folder of the test's own under the user's root.
#include "ftp/ftp_commands.hpp"
#include "runtime/runtime.hpp"
#include "server_test_support.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace velmar::ftp::testing {

namespace fs = std::filesystem;

using velmar::test::env;
using velmar::test::error_of;
using velmar::test::sync;

inline std::uint16_t env_port(const char* name) { return static_cast<std::uint16_t>(std::stoi(env(name))); }

// The commands one session sent, read from a server's protocol log: the session that sent `marker`.
inline std::vector<std::string> session_commands(const std::string& log_path, const std::string& marker) {
  std::ifstream log(log_path);
  std::vector<std::pair<std::string, std::string>> commands;  // pid, command
  std::string line;
  const std::regex command_line(R"re(\[pid (\d+)\].*FTP command: Client "[^"]*", "(.*)"$)re");
  while (std::getline(log, line)) {
    std::smatch match;
    if (std::regex_search(line, match, command_line)) commands.emplace_back(match[1], match[2]);
  }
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

class FtpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (env("VELMAR_TEST_FTP") != "1") GTEST_SKIP() << "no loopback vsftpd: run these tests as root under tests/servers/ftp.sh";
    // Tests run side by side against the same servers and user: each works in a folder of its own.
    folder_ = "/t" + std::to_string(::getpid()) + "-" + std::to_string(counter_++);
    make_dir(folder_);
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
  std::shared_ptr<FtpConnection> connection(const std::string& id) { return sync(runtime_, pool_.find(id)); }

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
  FtpPool pool_;
  std::string folder_;
  static inline int counter_ = 0;
};

}  // namespace velmar::ftp::testing
