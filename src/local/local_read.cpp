#include "local/local_commands.hpp"

#include "local/local_paths.hpp"
#include "platform/channel_packet.hpp"
#include "platform/unique_fd.hpp"
#include "runtime/regular_file.hpp"
#include "text/text_codec.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>

namespace velmar::local {
namespace {

constexpr std::uint64_t kReadCap = 4 * 1024 * 1024;
// Growth step when a file holds more than its size said (it grew, or it is a
// kernel file that reports size 0).
constexpr std::size_t kGrowStep = 64 * 1024;

[[noreturn]] void throw_open_error(const std::string& path, std::string_view reason) {
  throw CommandError(fmt::format("Ouverture de {} impossible : {}", path, reason));
}

// A FIFO or a terminal must not freeze the thread that reads.
platform::UniqueFd open_regular(const std::string& path, struct stat& info) {
  check_local_path(path);
  try {
    return platform::UniqueFd(runtime::open_regular_for_reading(path, info));
  } catch (const runtime::RegularFileRefusal& refusal) {
    throw_open_error(path, runtime::refusal_text(refusal));
  }
}

// At most `limit` bytes, whatever size the file announced.
std::string read_up_to(const std::string& path, int fd, std::size_t limit, const struct stat& info) {
  const auto announced = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit, announced)));
  std::size_t filled = 0;
  while (filled < limit) {
    char probe;
    // When the buffer is full, one byte more tells whether the file goes on
    // before any further room is set aside.
    const bool full = filled == bytes.size();
    const ssize_t got = full ? ::read(fd, &probe, 1) : ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw_coded_error("read_dir", path, errno);
    }
    if (got == 0) break;
    if (full) {
      bytes.resize(std::min(limit, bytes.size() + kGrowStep));
      bytes[filled] = probe;
    }
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace

// Runs on the main thread: the cap keeps it short.
Json local_read_text(const std::string& path, std::uint64_t max_bytes) {
  struct stat info;
  const platform::UniqueFd fd = open_regular(path, info);
  const auto limit = static_cast<std::size_t>(std::min(max_bytes, kReadCap));
  return text::decode_text(read_up_to(path, fd.get(), limit, info));
}

Json local_read_base64(const std::string& path) {
  struct stat info;
  const platform::UniqueFd fd = open_regular(path, info);
  const auto too_large = [&] { return CommandError(fmt::format("Le fichier {} dépasse 20 Mio.", path)); };
  if (static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)) > kPictureReadCap) throw too_large();
  // One byte past the cap tells a file that grew since fstat from one that fits.
  const std::string bytes = read_up_to(path, fd.get(), kPictureReadCap + 1, info);
  if (bytes.size() > kPictureReadCap) throw too_large();
  return platform::channel_base64(bytes);
}

}  // namespace velmar::local
