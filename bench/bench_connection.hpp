#pragma once
// What every SFTP bench client sets up before it measures: the runtime, the
// pool and one key-authenticated session from the arguments
// HOST PORT USER KEY_FILE KNOWN_HOSTS (argv[1] to argv[5]), and the wait for
// the session to close once the numbers are printed.
#include "runtime/runtime.hpp"
#include "ssh/connection_pool.hpp"
#include "ssh/establish_session.hpp"
#include "ssh/session/ssh_session.hpp"

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

namespace velmar::bench {

class BenchConnection {
 public:
  // Reads the connection arguments; connects nothing yet. A port that is not a number throws.
  explicit BenchConnection(char** argv) : runtime_(4, 2) {
    params_.host = argv[1];
    params_.port = static_cast<std::uint16_t>(std::stoi(argv[2]));
    params_.user = argv[3];
    params_.key_path = argv[4];
    environment_.known_hosts = argv[5];
  }

  // Runs one coroutine on the runtime and waits for its result; its exception comes out here.
  template <typename T>
  T run(asio::awaitable<T> work) {
    return asio::co_spawn(runtime_.io(), std::move(work), asio::use_future).get();
  }

  // Opens the session (once) and returns its connection id.
  const std::string& connect() {
    id_ = run(ssh::establish_ssh_session(pool_, std::move(params_), std::move(environment_)));
    return id_;
  }

  // Drops the pooled connections and waits up to `limit` for their sessions to end.
  void close(std::chrono::seconds limit) {
    pool_.connections.clear();
    ssh::wait_for_session_owners(limit);
  }

  runtime::Runtime& runtime() { return runtime_; }
  ssh::ConnectionPool& pool() { return pool_; }
  const std::string& id() const { return id_; }

 private:
  runtime::Runtime runtime_;
  ssh::ConnectionPool pool_;
  ssh::ConnectParams params_;
  ssh::ConnectEnvironment environment_;
  std::string id_;
};

}  // namespace velmar::bench
