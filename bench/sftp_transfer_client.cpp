// One upload, download or server-to-server copy (between two sessions to the
// same server) with our transfer commands, connect included, and prints the
// seconds it took and our peak resident memory in KiB.
// up-folder and down-files do what the page does for a folder dropped on the remote pane and for every file of a
// remote folder selected and downloaded (page_batch.hpp); the bytes printed are those of all the files.
// Used by bench/sftp_transfer.sh.
// Usage: sftp_transfer_client HOST PORT USER KEY_FILE KNOWN_HOSTS up|down LOCAL REMOTE
//        sftp_transfer_client HOST PORT USER KEY_FILE KNOWN_HOSTS copy TO_REMOTE FROM_REMOTE
//        sftp_transfer_client HOST PORT USER KEY_FILE KNOWN_HOSTS up-folder|down-files LOCAL_DIR REMOTE_DIR
#include "bench_connection.hpp"
#include "page_batch.hpp"
#include "transfer/remote_copy.hpp"
#include "transfer/sftp_download.hpp"
#include "transfer/sftp_upload.hpp"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 9) {
    std::fprintf(stderr,
                 "usage: %s HOST PORT USER KEY_FILE KNOWN_HOSTS up|down|copy|up-folder|down-files "
                 "LOCAL|TO REMOTE|FROM\n",
                 argv[0]);
    return 2;
  }
  using namespace velmar;
  auto started = std::chrono::steady_clock::now();
  bench::BenchConnection bench(argv);
  transfer::TransferRegistry registry;
  const std::string mode = argv[6];
  try {
    const std::string& id = bench.connect();
    transfer::TransferServices services{bench.pool(), registry, [](const transfer::TransferProgress&) {}};
    std::uint64_t bytes = 0;
    if (mode == "copy") {
      std::string other = bench.connect_another();
      transfer::RemoteCopyRequest request{id, argv[8], other, argv[7], "bench"};
      bytes = bench.run(transfer::sftp_transfer_remote(services, request));
    } else if (mode == "up-folder" || mode == "down-files") {
      bench::PageBatch batch(bench.runtime().io(), services, bench.runtime().blocking_pool(), id);
      auto work = mode == "up-folder" ? batch.upload_folder(argv[7], argv[8]) : batch.download_files(argv[7], argv[8]);
      bytes = asio::co_spawn(batch.strand(), std::move(work), asio::use_future).get();
    } else if (mode == "up") {
      transfer::UploadRequest request{id, argv[7], argv[8], "bench", false};
      bytes = bench.run(transfer::sftp_upload(services, bench.runtime().blocking_pool(), request));
    } else {
      transfer::DownloadRequest request{id, argv[8], argv[7], "bench", false};
      bytes = bench.run(transfer::sftp_download(services, bench.runtime().blocking_pool(), request));
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%llu %.4f %ld\n", static_cast<unsigned long long>(bytes), seconds, usage.ru_maxrss);
    // The requests of the connection's own SFTP channel (a bulk transfer's extra channels are not counted).
    std::uint64_t requests = bench.run(ssh::get_connection(bench.pool(), id))->sftp_shared()->requests_made();
    std::fprintf(stderr, "sftp requests on the main channel: %llu\n", static_cast<unsigned long long>(requests));
    bench.close(std::chrono::seconds(2));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
