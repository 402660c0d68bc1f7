// One FTP or FTPS upload or download with our transfer commands, connect included, and prints the bytes, the
// seconds it took and our peak resident memory in KiB. Used by bench/ftp_transfer.sh.
// Usage: ftp_transfer_client HOST PORT USER PASSWORD plain|tls up|down LOCAL REMOTE
#include "ftp/ftp_commands.hpp"
#include "ftp/ftp_transfer.hpp"
#include "runtime/runtime.hpp"

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 9) {
    std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD plain|tls up|down LOCAL REMOTE\n", argv[0]);
    return 2;
  }
  using namespace velmar;
  auto started = std::chrono::steady_clock::now();
  runtime::Runtime runtime(4, 2);
  auto run = [&runtime](auto work) { return asio::co_spawn(runtime.io(), std::move(work), asio::use_future).get(); };
  ftp::FtpPool pool;
  transfer::TransferRegistry registry;
  const std::string mode = argv[6];
  try {
    ftp::FtpConnectParams params;
    params.host = argv[1];
    params.port = static_cast<std::uint16_t>(std::stoi(argv[2]));
    params.user = argv[3];
    params.password = runtime::SecretText::copy_of(argv[4]);
    params.secure = std::string(argv[5]) == "tls";
    const std::string id = run(ftp::ftp_connect(pool, runtime.blocking_pool(), std::move(params), {})).get<std::string>();
    ftp::FtpTransferServices services{pool, registry, [](const transfer::TransferProgress&) {}};
    ftp::FtpTransferRequest request{id, argv[8], argv[7], "bench", false};
    const std::uint64_t bytes =
        mode == "up" ? run(ftp::ftp_upload(services, runtime.blocking_pool(), request))
                     : run(ftp::ftp_download(services, runtime.blocking_pool(), request));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%llu %.4f %ld\n", static_cast<unsigned long long>(bytes), seconds, usage.ru_maxrss);
    run(ftp::ftp_disconnect(pool, id));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
