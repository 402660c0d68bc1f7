// Reads a remote text file with the `sftp_read_text` handler and writes it
// back to another path with `sftp_write_text`, and prints the median time of
// several runs of each in milliseconds. Used by bench/sftp_text.sh.
// Usage: sftp_text_client HOST PORT USER KEY_FILE KNOWN_HOSTS FILE COPY RUNS
// Prints: BYTES READ_MS WRITE_MS
#include "bench_connection.hpp"
#include "median_time.hpp"
#include "remote/remote_file_commands.hpp"

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 9) {
    std::fprintf(stderr, "usage: %s HOST PORT USER KEY_FILE KNOWN_HOSTS FILE COPY RUNS\n", argv[0]);
    return 2;
  }
  using namespace velmar;
  bench::BenchConnection bench(argv);
  const std::string file = argv[6];
  const std::string copy = argv[7];
  const int runs = std::stoi(argv[8]);
  try {
    const std::string& id = bench.connect();
    std::string text;
    auto read_once = [&] {
      text = bench.run(remote::sftp_read_text(bench.pool(), id, file, remote::kReadTextLimit)).get<std::string>();
    };
    read_once();  // warm-up
    double read_ms = bench::median_ms(runs, read_once);
    double write_ms = bench::median_ms(runs, [&] { bench.run(remote::sftp_write_text(bench.pool(), id, copy, text)); });
    std::printf("%zu %.2f %.2f\n", text.size(), read_ms, write_ms);
    bench.close(std::chrono::seconds(5));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
