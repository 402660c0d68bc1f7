#pragma once
// Shared pieces of the SSH integration tests: the harness's server and users,
// a runtime, a throw-away home folder, and synchronous waits on tasks.
#include "runtime/command_error.hpp"
#include "server_test_support.hpp"
#include "runtime/runtime.hpp"
#include "ssh/connection_pool.hpp"
#include "ssh/establish_session.hpp"

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace velmar::ssh::testing {

namespace fs = std::filesystem;

using velmar::test::env;
using velmar::test::error_of;
using velmar::test::sync;

// How long the session threads may take to end once released: only a guard against a hang. A loaded
// machine took more than five seconds.
constexpr auto kSessionThreadsEndWithin = std::chrono::seconds(60);

inline bool have_sshd() { return env("VELMAR_TEST_SSHD") == "1"; }

inline std::uint16_t sshd_port() { return static_cast<std::uint16_t>(std::stoi(env("VELMAR_SSHD_PORT"))); }

class SshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_sshd()) GTEST_SKIP() << "no loopback sshd: run these tests as root under tests/servers/sshd.sh";
    home_ = fs::temp_directory_path() / ("velmar-ssh-test-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(counter_++));
    fs::create_directories(home_);
  }
  void TearDown() override {
    // Sessions end on their own threads; let them finish before the runtime goes.
    sync(runtime_, pool_.take_all());
    EXPECT_TRUE(wait_for_session_owners(kSessionThreadsEndWithin));
    std::error_code ignored;
    if (!home_.empty()) fs::remove_all(home_, ignored);
  }

  // A home whose known_hosts already trusts the harness's server.
  void trust_server() {
    fs::create_directories(home_ / ".ssh");
    fs::copy_file(env("VELMAR_SSHD_KNOWN_HOSTS"), known_hosts(), fs::copy_options::overwrite_existing);
  }
  fs::path known_hosts() const { return home_ / ".ssh" / "known_hosts"; }
  // Also trusts the server's keys as they come through a relay on `port`.
  void trust_relay(std::uint16_t port) {
    std::ofstream hosts(known_hosts(), std::ios::app);
    std::ifstream keys(env("VELMAR_SSHD_KNOWN_HOSTS"));
    const std::string from = "[127.0.0.1]:" + std::to_string(sshd_port());
    for (std::string line; std::getline(keys, line);) {
      if (line.starts_with(from)) hosts << "[127.0.0.1]:" << port << line.substr(from.size()) << '\n';
    }
  }

  ConnectEnvironment environment() {
    ConnectEnvironment environment;
    environment.lookups = &runtime_.blocking_pool();
    environment.home = home_;
    environment.known_hosts = known_hosts();
    return environment;
  }

  ConnectParams params(const char* role, std::uint16_t port = 0) const {
    ConnectParams params;
    params.host = "127.0.0.1";
    params.port = port != 0 ? port : sshd_port();
    params.user = env((std::string("VELMAR_SSH_") + role + "_USER").c_str());
    return params;
  }

  // Connected as the harness's user of that role: by password when it has one, else by the ed25519 key.
  std::string login_as(const char* role, std::uint16_t port = 0) {
    auto p = params(role, port);
    std::string password = env((std::string("VELMAR_SSH_") + role + "_PASSWORD").c_str());
    if (!password.empty()) {
      p.password = runtime::SecretText::copy_of(password);
      p.auth_method = "password";
    } else {
      p.key_path = env("VELMAR_SSHD_CLIENT_KEY_ED25519");
    }
    return connect(std::move(p));
  }

  std::string connect(ConnectParams params) {
    return sync(runtime_, establish_ssh_session(pool_, std::move(params), environment()));
  }
  std::string connect_error(ConnectParams params) {
    return error_of(runtime_, establish_ssh_session(pool_, std::move(params), environment()));
  }
  std::shared_ptr<SshConnection> connection(const std::string& id) {
    return sync(runtime_, peek_connection(pool_, id));
  }

  runtime::Runtime runtime_{4, 2};
  ConnectionPool pool_;
  fs::path home_;
  static inline int counter_ = 0;
};

}  // namespace velmar::ssh::testing
