#pragma once
// Has the server write a partial file to its disk while the upload (or copy)
// goes on, so the final fsync finds little left to write: an fsync on a second
// handle, opened for reading on another SFTP channel of the connection (its own
// sftp-server, so the writing one never stops for the disk), each time enough
// new bytes are acknowledged. Nothing is written through that handle. Whatever
// fails here only leaves the final fsync more to do.
#include "ssh/ssh_connection.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace velmar::transfer {

struct EarlyFlushState;

// Acknowledged bytes between two early flushes.
inline constexpr std::uint64_t kEarlyFlushEvery = 8 * 1024 * 1024;

class EarlyFlush {
 public:
  // Does nothing for `remaining` bytes too few to be worth another channel.
  EarlyFlush(const asio::any_io_executor& executor, std::shared_ptr<ssh::SshConnection> connection,
             std::shared_ptr<ssh::sftp::SftpSession> writer, std::string path, std::uint64_t remaining);
  ~EarlyFlush();
  EarlyFlush(const EarlyFlush&) = delete;
  EarlyFlush& operator=(const EarlyFlush&) = delete;

  // Counts bytes acknowledged; asks for a flush once enough have come since the last one.
  void written(std::size_t bytes);
  // Stops flushing and waits until the second handle is let go; never fails.
  asio::awaitable<void> finish();

 private:
  std::shared_ptr<EarlyFlushState> state_;  // null when not flushing
  std::uint64_t since_flush_ = 0;
};

}  // namespace velmar::transfer
