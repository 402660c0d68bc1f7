#pragma once
// A local file descriptor for the transfers, with whole-buffer positional
// reads and writes. Failures throw LocalFileError with the errno, so each
// caller words its own message.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace velmar::transfer {

struct LocalFileError {
  int error_number;
};

// What was opened for reading is not a regular file.
struct NotRegularFile {
  bool directory = false;
};

class LocalFile;
std::pair<LocalFile, std::uint64_t> open_regular_source(const std::string& path);

class LocalFile {
 public:
  LocalFile() = default;
  // Throws LocalFileError.
  static LocalFile open(const std::string& path, int flags, mode_t mode = 0666);
  LocalFile(LocalFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  LocalFile& operator=(LocalFile&& other) noexcept;
  LocalFile(const LocalFile&) = delete;
  LocalFile& operator=(const LocalFile&) = delete;
  ~LocalFile();

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  void close();

  // Up to `length` bytes at `offset`, fewer only at the end of the file.
  std::size_t read_at(std::uint8_t* into, std::size_t length, std::uint64_t offset) const;
  // The same into several buffers in turn, one system call for them all where it can.
  std::size_t read_at(std::span<const std::span<std::uint8_t>> into, std::uint64_t offset) const;
  // All `length` bytes at `offset`.
  void write_at(const std::uint8_t* from, std::size_t length, std::uint64_t offset) const;
  void truncate(std::uint64_t length) const;

 private:
  friend std::pair<LocalFile, std::uint64_t> open_regular_source(const std::string& path);
  explicit LocalFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// A transfer's source or a file to hash: opened without waiting on a FIFO or a
// device, then required to be a regular file. With its length. Throws
// LocalFileError or NotRegularFile.
std::pair<LocalFile, std::uint64_t> open_regular_source(const std::string& path);

// The modification time of an open file, in seconds since 1970 UTC; nothing when it cannot be read or lies
// outside what SFTP carries (32 bits, not before 1970).
std::optional<std::uint32_t> modification_time(const LocalFile& file);

// The mode bits (07777) of a regular file at `path`, or nothing.
std::optional<mode_t> regular_file_mode(const std::string& path);
// The length of whatever is at `path`, or nothing when it cannot be read.
std::optional<std::uint64_t> local_length(const std::string& path);

}  // namespace velmar::transfer
