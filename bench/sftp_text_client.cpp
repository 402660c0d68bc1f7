// Reads a remote text file with the `sftp_read_text` handler and writes it
// back to another path with `sftp_write_text`, and prints the median time of
// several runs of each in milliseconds. Used by bench/sftp_text.sh.
// Usage: sftp_text_client HOST PORT USER KEY_FILE KNOWN_HOSTS FILE COPY RUNS
// Prints: BYTES READ_MS WRITE_MS
#include "remote/remote_file_commands.hpp"
#include "runtime/runtime.hpp"
#include "ssh/establish_session.hpp"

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
  if (argc != 9) {
    std::fprintf(stderr, "usage: %s HOST PORT USER KEY_FILE KNOWN_HOSTS FILE COPY RUNS\n", argv[0]);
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
  const std::string file = argv[6];
  const std::string copy = argv[7];
  const int runs = std::stoi(argv[8]);
  try {
    auto id = asio::co_spawn(runtime.io(), ssh::establish_ssh_session(pool, std::move(params), environment),
                             asio::use_future)
                  .get();
    std::string text;
    auto read_once = [&] {
      text = asio::co_spawn(runtime.io(), remote::sftp_read_text(pool, id, file, remote::kReadTextLimit),
                            asio::use_future)
                 .get()
                 .get<std::string>();
    };
    read_once();  // warm-up
    double read_ms = median_ms(runs, read_once);
    double write_ms = median_ms(runs, [&] {
      asio::co_spawn(runtime.io(), remote::sftp_write_text(pool, id, copy, text), asio::use_future).get();
    });
    std::printf("%zu %.2f %.2f\n", text.size(), read_ms, write_ms);
    pool.connections.clear();
    ssh::wait_for_session_owners(std::chrono::seconds(5));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
