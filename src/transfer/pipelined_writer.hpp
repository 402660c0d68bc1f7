#pragma once
// Writes consecutive bytes to one open remote file as WRITEs in flight together,
// up to a bound in bytes, each settled on its own, so the link never idles
// between the caller's reads. The WRITE packets are allocated once and reused:
// the caller fills their data in place (take_packets, push_packets), or hands a
// buffer that is copied into them once (push).
//
// After a failure every write still in flight is awaited, then the file is cut
// back to the last byte acknowledged without a gap, so a later resume from the
// file's size never keeps a hole that a later write left behind.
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
  using Packet = std::shared_ptr<ssh::sftp::SftpWritePacket>;
  using Buffer = std::shared_ptr<std::vector<std::uint8_t>>;
  // Called with each write's size once it and every write before it are acknowledged.
  using WriteDone = std::function<void(std::size_t)>;

  PipelinedWriter(std::shared_ptr<ssh::sftp::SftpSession> session, std::string handle, std::uint64_t offset,
                  std::size_t bytes_in_flight, WriteDone on_done);

  // Data bytes one packet holds.
  std::size_t packet_capacity() const { return capacity_; }
  // `count` packets to fill, in order, with the next bytes of the file, once that many more
  // may be in flight: waits for the oldest writes first. Throws a failed write's SftpError.
  asio::awaitable<std::vector<Packet>> take_packets(std::size_t count);
  // Sends the first `length` bytes of `packets` (each full but the last one used) after
  // the bytes sent before; unused packets are kept for later. A write that fails, or
  // cannot even be sent, is thrown as its SftpError by the next take_packets() or drain(),
  // once the file has been cut back.
  void push_packets(std::vector<Packet> packets, std::size_t length);
  // The first `length` bytes of `buffer`, copied into packets; the buffer becomes a spare.
  asio::awaitable<void> push(Buffer buffer, std::size_t length);
  // A buffer of `size` bytes for data read elsewhere, recycled from push().
  Buffer take_buffer(std::size_t size);
  // Waits for every write in flight; throws like take_packets().
  asio::awaitable<void> drain();
  // Waits for every write in flight, cuts back after a failed one, and forgets the
  // failure: for a transfer that stops for another reason.
  asio::awaitable<void> abandon();

  // The offset up to which everything is acknowledged without a gap.
  std::uint64_t acknowledged_end() const { return acknowledged_end_; }

 private:
  struct InFlight {
    Packet packet;
    std::size_t length = 0;
    ssh::sftp::SftpRequestTicket ticket;
  };

  asio::awaitable<void> settle_oldest();
  asio::awaitable<void> cut_back();
  asio::awaitable<void> fail_after_cut();

  std::shared_ptr<ssh::sftp::SftpSession> session_;
  std::string handle_;
  std::size_t capacity_;
  std::uint64_t next_offset_;
  std::uint64_t acknowledged_end_;
  std::size_t bound_;
  std::size_t bytes_in_flight_ = 0;
  WriteDone on_done_;
  std::deque<InFlight> in_flight_;
  std::vector<Packet> free_packets_;
  std::vector<Buffer> spare_buffers_;
  std::optional<ssh::sftp::SftpError> failure_;
};

}  // namespace velmar::transfer
