// One upload or download with our transfer commands, connect included, and
// prints the seconds it took and our peak resident memory in KiB.
// Used by bench/sftp_transfer.sh.
// Usage: sftp_transfer_client HOST PORT USER KEY_FILE KNOWN_HOSTS up|down LOCAL REMOTE
#include "runtime/runtime.hpp"
#include "ssh/establish_session.hpp"
#include "transfer/sftp_download.hpp"
#include "transfer/sftp_upload.hpp"

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 9) {
    std::fprintf(stderr, "usage: %s HOST PORT USER KEY_FILE KNOWN_HOSTS up|down LOCAL REMOTE\n", argv[0]);
    return 2;
  }
  using namespace velmar;
  auto started = std::chrono::steady_clock::now();
  runtime::Runtime runtime(4, 2);
  ssh::ConnectionPool pool;
  transfer::TransferRegistry registry;
  ssh::ConnectParams params;
  params.host = argv[1];
  params.port = static_cast<std::uint16_t>(std::stoi(argv[2]));
  params.user = argv[3];
  params.key_path = argv[4];
  ssh::ConnectEnvironment environment;
  environment.known_hosts = argv[5];
  const std::string mode = argv[6];
  try {
    auto id = asio::co_spawn(runtime.io(), ssh::establish_ssh_session(pool, std::move(params), environment),
                             asio::use_future)
                  .get();
    transfer::TransferServices services{pool, registry, [](const transfer::TransferProgress&) {}};
    std::uint64_t bytes = 0;
    if (mode == "up") {
      transfer::UploadRequest request{id, argv[7], argv[8], "bench", false};
      bytes = asio::co_spawn(runtime.io(), transfer::sftp_upload(services, runtime.blocking_pool(), request),
                             asio::use_future)
                  .get();
    } else {
      transfer::DownloadRequest request{id, argv[8], argv[7], "bench", false};
      bytes = asio::co_spawn(runtime.io(), transfer::sftp_download(services, runtime.blocking_pool(), request),
                             asio::use_future)
                  .get();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%llu %.4f %ld\n", static_cast<unsigned long long>(bytes), seconds, usage.ru_maxrss);
    pool.connections.clear();
    ssh::wait_for_session_owners(std::chrono::seconds(2));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
