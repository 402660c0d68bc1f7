// One update with our updater: the feed read, the release streamed to a file beside TARGET while hashed, its
// minisign signature verified, and the file renamed over TARGET. Prints the bytes, the seconds it took and how much
// the resident memory grew over the process's size before the first request, in KiB. Used by
// bench/update_download.sh.
// Usage: update_download_client FEED_URL PUBLIC_KEY_BASE64 TARGET
#include "platform/updater/updater.hpp"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

long resident_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FEED_URL PUBLIC_KEY_BASE64 TARGET\n", argv[0]);
    return 2;
  }
  using namespace velmar::platform;
  UpdaterSettings settings{.endpoint = argv[1], .public_key = argv[2], .current_version = "1.0.0", .executable = argv[3]};
  const long before = resident_kib();
  auto started = std::chrono::steady_clock::now();
  try {
    auto release = check_for_update(settings);
    if (!release) {
      std::fprintf(stderr, "the feed offers no newer release\n");
      return 1;
    }
    std::uint64_t bytes = 0;
    InstallProgress progress;
    progress.progress = [&bytes](std::size_t piece) { bytes += piece; };
    install_update(settings, *release, progress);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%llu %.4f %ld\n", static_cast<unsigned long long>(bytes), seconds, usage.ru_maxrss - before);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
