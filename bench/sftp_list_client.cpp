// Lists one remote folder with our SFTP client, and through the `sftp_list_dir`
// handler (listing, name filter, sort, JSON text), and prints the median time
// of several runs of each in milliseconds. Used by bench/sftp_list.sh.
// Usage: sftp_list_client HOST PORT USER KEY_FILE KNOWN_HOSTS FOLDER RUNS
// Prints: ENTRIES CLIENT_MS HANDLER_MS
#include "bench_connection.hpp"
#include "median_time.hpp"
#include "remote/remote_file_commands.hpp"
#include "ssh/sftp/sftp_session.hpp"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: %s HOST PORT USER KEY_FILE KNOWN_HOSTS FOLDER RUNS\n", argv[0]);
    return 2;
  }
  using namespace velmar;
  bench::BenchConnection bench(argv);
  const std::string folder = argv[6];
  const int runs = std::stoi(argv[7]);
  try {
    const std::string& id = bench.connect();
    auto connection = bench.run(ssh::peek_connection(bench.pool(), id));
    std::size_t entries = 0;
    double client_ms = bench::median_ms(runs, [&] { entries = bench.run(connection->sftp().read_dir(folder)).size(); });
    std::size_t json_bytes = 0;
    double handler_ms = bench::median_ms(runs, [&] {
      Json listing = bench.run(remote::sftp_list_dir(bench.pool(), id, folder));
      json_bytes = listing.dump().size();
    });
    if (json_bytes == 0) throw std::runtime_error("empty answer");
    std::printf("%zu %.2f %.2f\n", entries, client_ms, handler_ms);
    connection.reset();
    bench.close(std::chrono::seconds(5));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
