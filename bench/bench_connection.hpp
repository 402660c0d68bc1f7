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
  explicit BenchConnection(char** argv)
      : runtime_(4, 2), host_(argv[1]), port_(static_cast<std::uint16_t>(std::stoi(argv[2]))), user_(argv[3]),
        key_path_(argv[4]) {
    environment_.known_hosts = argv[5];
    environment_.lookups = &runtime_.blocking_pool();
  }

  // Runs one coroutine on the runtime and waits for its result; its exception comes out here.
  template <typename T>
  T run(asio::awaitable<T> work) {
    return asio::co_spawn(runtime_.io(), std::move(work), asio::use_future).get();
  }

  // Opens the session (once) and returns its connection id.
  const std::string& connect() {
    id_ = connect_another();
    return id_;
  }
  // One more session to the same server: the other end of a server-to-server copy.
  std::string connect_another() {
    ssh::ConnectParams params;
    params.host = host_;
    params.port = port_;
    params.user = user_;
    params.key_path = key_path_;
    return run(ssh::establish_ssh_session(pool_, std::move(params), environment_));
  }

  // Drops the pooled connections and waits up to `limit` for their sessions to end.
  void close(std::chrono::seconds limit) {
    run(pool_.take_all());
    ssh::wait_for_session_owners(limit);
  }

  runtime::Runtime& runtime() { return runtime_; }
  ssh::ConnectionPool& pool() { return pool_; }
  const std::string& id() const { return id_; }

 private:
  runtime::Runtime runtime_;
  ssh::ConnectionPool pool_;
  std::string host_;
  std::uint16_t port_;
  std::string user_;
  std::string key_path_;
  ssh::ConnectEnvironment environment_;
  std::string id_;
};

}  // namespace velmar::bench
