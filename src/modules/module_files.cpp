/*
 * Bounded reads and whole-file replacement for module files, on raw descriptors held by a UniqueFd
 * so that early returns close them. A refused open or a failed read comes back as a ReadFailure, a
 * failed write as false. The caller chooses the limit, and nothing is shared between calls.
 */
#include "modules/module_files.hpp"

#include "platform/unique_fd.hpp"
#include "runtime/os_error.hpp"
#include "runtime/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace velmar::modules {

namespace fs = std::filesystem;

std::variant<std::string, ReadFailure> read_module_bytes(const fs::path& path, std::uint64_t limit) {
  struct stat info;
  platform::UniqueFd fd;
  try {
    fd.reset(runtime::open_regular_for_reading(path.string(), info));
  } catch (const runtime::RegularFileRefusal& refusal) {
    return ReadFailure{runtime::refusal_text(refusal)};
  }
  if (static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)) > limit) return ReadFailure{"", true};

  std::string bytes(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)), '\0');
  std::size_t filled = 0;
  while (true) {
    // A file may have grown since fstat: keep one byte of room beyond the limit to see it.
    if (filled == bytes.size()) {
      // With a limit of 100 and a file of 100 bytes, the full buffer grows to 101. An unchanged
      // file then reads 0 and its 100 bytes are returned; a grown one fills byte 101 and ends as
      // too_large.
      if (bytes.size() > limit) break;
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit + 1, bytes.size() + 64 * 1024)));
    }
    const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return ReadFailure{runtime::os_error_text(errno)};
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > limit) return ReadFailure{"", true};
  bytes.resize(filled);
  return bytes;
}

bool replace_file_durably(const fs::path& target, std::string_view bytes) {
  std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  platform::UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd) return false;
  bool written = ::fchmod(fd.get(), 0644) == 0;
  for (std::size_t done = 0; written && done < bytes.size();) {
    const ssize_t put = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      written = false;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  // The data must be on disk before the rename, or a power cut could leave the new name on an
  // empty file.
  written = written && ::fsync(fd.get()) == 0;
  // close stands on the left so that it runs even after a failed step.
  written = fd.close() == 0 && written;
  if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  platform::UniqueFd folder(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) ::fsync(folder.get());
  return true;
}

}  // namespace velmar::modules
