/*
 * Opens a path and keeps the descriptor only for a regular file, throwing a RegularFileRefusal
 * otherwise, which refusal_text turns into words.
 */
#include "runtime/regular_file.hpp"

#include "runtime/os_error.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace velmar::runtime {

int open_regular_for_reading(const std::string& path, struct stat& info, int extra_flags) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extra_flags);
  if (fd < 0) throw RegularFileRefusal{errno, false};
  if (::fstat(fd, &info) != 0) {
    // Saved first, because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    throw RegularFileRefusal{error, false};
  }
  // Judged on the open descriptor, so replacing the path meanwhile cannot change the answer.
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    throw RegularFileRefusal{0, S_ISDIR(info.st_mode)};
  }
  return fd;
}

std::string refusal_text(const RegularFileRefusal& refusal) {
  if (refusal.error_number != 0) return os_error_text(refusal.error_number);
  if (refusal.directory) return os_error_text(EISDIR);
  return std::string(kNotRegularFileText);
}

}  // namespace velmar::runtime
