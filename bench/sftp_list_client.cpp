// Lists one remote folder with our SFTP client, and through the `sftp_list_dir`
// handler (listing, name filter, sort, JSON text), and prints the median time
// of several runs of each in milliseconds. Used by bench/sftp_list.sh.
// Usage: sftp_list_client HOST PORT USER KEY_FILE KNOWN_HOSTS FOLDER RUNS
// Prints: ENTRIES CLIENT_MS HANDLER_MS
#include "remote/remote_file_commands.hpp"
#include "runtime/runtime.hpp"
#include "ssh/establish_session.hpp"
#include "ssh/sftp/sftp_session.hpp"

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

double median_ms(int runs, const std::function<void()>& once) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto started = std::chrono::steady_clock::now();
    once();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: %s HOST PORT USER KEY_FILE KNOWN_HOSTS FOLDER RUNS\n", argv[0]);
    return 2;
  }
  using namespace velmar;
  runtime::Runtime runtime(4, 2);
  ssh::ConnectionPool pool;
  ssh::ConnectParams params;
  params.host = argv[1];
  params.port = static_cast<std::uint16_t>(std::stoi(argv[2]));
  params.user = argv[3];
  params.key_path = argv[4];
  ssh::ConnectEnvironment environment;
  environment.known_hosts = argv[5];
  const std::string folder = argv[6];
  const int runs = std::stoi(argv[7]);
  try {
    auto id = asio::co_spawn(runtime.io(), ssh::establish_ssh_session(pool, std::move(params), environment),
                             asio::use_future)
                  .get();
    auto connection = asio::co_spawn(runtime.io(), ssh::peek_connection(pool, id), asio::use_future).get();
    std::size_t entries = 0;
    double client_ms = median_ms(runs, [&] {
      entries = asio::co_spawn(runtime.io(), connection->sftp().read_dir(folder), asio::use_future).get().size();
    });
    std::size_t json_bytes = 0;
    double handler_ms = median_ms(runs, [&] {
      Json listing = asio::co_spawn(runtime.io(), remote::sftp_list_dir(pool, id, folder), asio::use_future).get();
      json_bytes = listing.dump().size();
    });
    if (json_bytes == 0) throw std::runtime_error("empty answer");
    std::printf("%zu %.2f %.2f\n", entries, client_ms, handler_ms);
    connection.reset();
    pool.connections.clear();
    ssh::wait_for_session_owners(std::chrono::seconds(5));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
