#pragma once
// Writes consecutive chunks to one open remote file with several chunks in
// flight, so the link never idles between chunks. Each chunk is itself split
// into pipelined WRITEs by the SFTP session.
//
// After a failure every write still in flight is awaited, then the file is cut
// back to the last byte acknowledged without a gap, so a later resume from the
// file's size never keeps a hole that a later chunk left behind.
#include "ssh/sftp/sftp_error.hpp"
#include "ssh/sftp/sftp_session.hpp"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmar::transfer {

class PipelinedWriter {
 public:
  using Buffer = std::shared_ptr<std::vector<std::uint8_t>>;
  // Called with each chunk's size once it and every chunk before it are acknowledged.
  using ChunkDone = std::function<void(std::size_t)>;

  PipelinedWriter(std::shared_ptr<ssh::sftp::SftpSession> session, std::string handle, std::uint64_t offset,
                  std::size_t depth, ChunkDone on_done);

  // A buffer of `size` bytes for the next chunk, recycled from finished chunks.
  Buffer take_buffer(std::size_t size);
  // Starts writing the first `length` bytes of `buffer` after the previous chunk, waiting
  // first while `depth` chunks are in flight. Throws the write's SftpError once the file
  // has been cut back.
  asio::awaitable<void> push(Buffer buffer, std::size_t length);
  // Waits for every chunk in flight; throws like push().
  asio::awaitable<void> drain();
  // Waits for every chunk in flight, cuts back after a failed one, and forgets the
  // failure: for a transfer that stops for another reason.
  asio::awaitable<void> abandon();

  // The offset up to which everything is acknowledged without a gap.
  std::uint64_t acknowledged_end() const { return acknowledged_end_; }

  // How one chunk's write ended.
  struct Result {
    std::uint64_t acknowledged = 0;
    std::optional<ssh::sftp::SftpError> error;
  };

 private:
  struct InFlight;

  asio::awaitable<void> settle_oldest();
  asio::awaitable<void> cut_back();
  asio::awaitable<void> fail_after_cut();
  void keep_spare(Buffer buffer);

  std::shared_ptr<ssh::sftp::SftpSession> session_;
  std::string handle_;
  std::uint64_t next_offset_;
  std::uint64_t acknowledged_end_;
  std::size_t depth_;
  ChunkDone on_done_;
  std::deque<std::shared_ptr<InFlight>> in_flight_;
  std::vector<Buffer> spare_;
  std::optional<ssh::sftp::SftpError> failure_;
};

}  // namespace velmar::transfer
