/*
 * Owns a file descriptor and wraps the positional system calls in loops, so that short transfers
 * and interrupted calls stay hidden from callers. The offset is passed each time and the
 * descriptor's own position is neither used nor moved. The free functions open a source that must
 * be a regular file, or ask for a file's time, mode or length.
 */
#include "transfer/local_file.hpp"

#include "runtime/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

namespace velmar::transfer {

// O_CLOEXEC keeps the descriptor out of programs started by exec. `mode` counts only when the
// flags create the file, and the umask still applies.
LocalFile LocalFile::open(const std::string& path, int flags, mode_t mode) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  if (fd < 0) throw LocalFileError{errno};
  return LocalFile(fd);
}

LocalFile& LocalFile::operator=(LocalFile&& other) noexcept {
  // Moving onto itself would otherwise close the descriptor and lose it.
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

LocalFile::~LocalFile() { close(); }

void LocalFile::close() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second close harmless; without it the number could by then belong to another open
  // file, which would be closed instead.
  fd_ = -1;
}

std::size_t LocalFile::read_at(std::uint8_t* into, std::size_t length, std::uint64_t offset) const {
  std::size_t done = 0;
  while (done < length) {
    ssize_t got = ::pread(fd_, into + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      // A signal came before any byte was read; the same range is asked for again.
      if (errno == EINTR) continue;
      throw LocalFileError{errno};
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::size_t LocalFile::read_at(std::span<const std::span<std::uint8_t>> into, std::uint64_t offset) const {
  std::vector<iovec> pieces;
  pieces.reserve(into.size());
  for (std::span<std::uint8_t> piece : into) {
    // With empty pieces left out, a read of 0 bytes can only mean the end of the file.
    if (!piece.empty()) pieces.push_back(iovec{piece.data(), piece.size()});
  }
  std::size_t done = 0;
  std::size_t first = 0;  // the first piece not yet full
  while (first < pieces.size()) {
    // preadv refuses more than IOV_MAX pieces in a call; the rest go in later rounds.
    int count = static_cast<int>(std::min<std::size_t>(pieces.size() - first, IOV_MAX));
    ssize_t got = ::preadv(fd_, pieces.data() + first, count, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw LocalFileError{errno};
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
    // Moves the pieces past what was read. With two pieces of 4 bytes and 6 read, the first is
    // full and `first` becomes 1; the second starts 2 bytes further on with 2 left, and the next
    // read is at offset + 6.
    for (auto left = static_cast<std::size_t>(got); left > 0;) {
      iovec& piece = pieces[first];
      std::size_t taken = std::min(left, piece.iov_len);
      piece.iov_base = static_cast<std::uint8_t*>(piece.iov_base) + taken;
      piece.iov_len -= taken;
      left -= taken;
      if (piece.iov_len == 0) ++first;
    }
  }
  return done;
}

// When this throws, bytes before the failing call may already be in the file, so the caller must
// decide what to keep.
void LocalFile::write_at(const std::uint8_t* from, std::size_t length, std::uint64_t offset) const {
  std::size_t done = 0;
  while (done < length) {
    ssize_t put = ::pwrite(fd_, from + done, length - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      throw LocalFileError{errno};
    }
    done += static_cast<std::size_t>(put);
  }
}

void LocalFile::truncate(std::uint64_t length) const {
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) throw LocalFileError{errno};
}

std::pair<LocalFile, std::uint64_t> open_regular_source(const std::string& path) {
  struct stat info {};
  try {
    // The LocalFile takes over the descriptor at once, so it is closed if anything later throws.
    LocalFile file(runtime::open_regular_for_reading(path, info));
    return {std::move(file), static_cast<std::uint64_t>(info.st_size)};
  } catch (const runtime::RegularFileRefusal& refusal) {
    // An error number of 0 marks a file refused for its kind, not a failed system call; the two
    // become different exceptions so callers can word them apart.
    if (refusal.error_number != 0) throw LocalFileError{refusal.error_number};
    throw NotRegularFile{refusal.directory};
  }
}

std::optional<std::uint32_t> modification_time(const LocalFile& file) {
  struct stat info {};
  // 4294967295 is the last second that fits; beyond it the cast below would wrap to a date near
  // 1970.
  if (::fstat(file.fd(), &info) != 0 || info.st_mtime < 0 || info.st_mtime > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(info.st_mtime);
}

std::optional<mode_t> regular_file_mode(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // Drops the file type and keeps the permission, set-id and sticky bits: 0100644 gives 0644.
  return info.st_mode & 07777;
}

std::optional<std::uint64_t> local_length(const std::string& path) {
  struct stat info {};
  // stat follows links, so this is the length of a link's target, and a directory gets an answer
  // too.
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace velmar::transfer
