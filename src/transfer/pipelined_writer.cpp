/*
 * Sends consecutive bytes of one remote file as overlapping WRITEs and settles them oldest first.
 * push() copies a buffer through take_packets() and push_packets(), which a caller may also use
 * directly; take_packets() makes room by calling settle_oldest(), and push_packets() queues in
 * in_flight_ what it sent. A failed send or a failed answer is parked in failure_, and the next
 * take_packets() or drain() settles the remaining writes, cuts the file back and throws it.
 * Packets and buffers are reused through the two spare lists.
 */
#include "transfer/pipelined_writer.hpp"

#include <algorithm>
#include <cstring>

namespace velmar::transfer {

namespace sftp = ssh::sftp;

PipelinedWriter::PipelinedWriter(std::shared_ptr<sftp::SftpSession> session, std::string handle, std::uint64_t offset,
                                 std::size_t bytes_in_flight, WriteDone on_done)
    : session_(std::move(session)),
      handle_(std::move(handle)),
      // Without room, the first packet made fails the transfer with the session's error.
      capacity_(std::max<std::size_t>(session_->write_room(handle_.size()), 1)),
      next_offset_(offset),
      acknowledged_end_(offset),
      bound_(std::max(bytes_in_flight, capacity_)),
      on_done_(std::move(on_done)) {}

asio::awaitable<std::vector<PipelinedWriter::Packet>> PipelinedWriter::take_packets(std::size_t count) {
  count = std::max<std::size_t>(count, 1);
  const std::size_t wanted = std::min(count * capacity_, bound_);
  while (!failure_ && !in_flight_.empty() && bytes_in_flight_ + wanted > bound_) co_await settle_oldest();
  if (failure_) co_await fail_after_cut();
  std::vector<Packet> packets;
  packets.reserve(count);
  while (packets.size() < count) {
    if (free_packets_.empty()) {
      packets.push_back(session_->make_write_packet(handle_));
    } else {
      packets.push_back(std::move(free_packets_.back()));
      free_packets_.pop_back();
    }
  }
  co_return packets;
}

void PipelinedWriter::push_packets(std::vector<Packet> packets, std::size_t length) {
  for (Packet& packet : packets) {
    std::size_t count = std::min(length, capacity_);
    // After a failed send the remaining packets land here unsent, since bytes written past the gap
    // would only have to be cut off again.
    if (count == 0 || failure_) {
      free_packets_.push_back(std::move(packet));
      continue;
    }
    try {
      sftp::SftpRequestTicket ticket = session_->start_write(packet, handle_, next_offset_, count);
      in_flight_.push_back(InFlight{std::move(packet), count, std::move(ticket)});
    } catch (const sftp::SftpError& error) {
      failure_ = error;
      continue;
    }
    next_offset_ += count;
    bytes_in_flight_ += count;
    length -= count;
  }
}

asio::awaitable<void> PipelinedWriter::push(Buffer buffer, std::size_t length) {
  const std::uint8_t* from = buffer->data();
  while (length > 0) {
    // Length over capacity, rounded up, but no more than the bound holds: with a capacity of 10, a
    // bound of 20 and 35 bytes, the first round takes 2 packets for 20 bytes and the second takes
    // 2 for 15, the last holding 5.
    std::size_t count = std::max<std::size_t>(std::min((length + capacity_ - 1) / capacity_, bound_ / capacity_), 1);
    std::vector<Packet> packets = co_await take_packets(count);
    std::size_t filled = 0;
    for (Packet& packet : packets) {
      std::size_t piece = std::min(length - filled, capacity_);
      std::memcpy(packet->data().data(), from + filled, piece);
      filled += piece;
    }
    push_packets(std::move(packets), filled);
    from += filled;
    length -= filled;
  }
  // Never more spares than the bytes in flight would fill, whoever made the buffers.
  if (spare_buffers_.size() * buffer->capacity() < bound_) spare_buffers_.push_back(std::move(buffer));
}

PipelinedWriter::Buffer PipelinedWriter::take_buffer(std::size_t size) {
  Buffer buffer;
  if (!spare_buffers_.empty()) {
    buffer = std::move(spare_buffers_.back());
    spare_buffers_.pop_back();
  } else {
    buffer = std::make_shared<std::vector<std::uint8_t>>();
  }
  // A recycled buffer comes back with whatever size its last user left, so it is set again here.
  buffer->resize(size);
  return buffer;
}

asio::awaitable<void> PipelinedWriter::settle_oldest() {
  InFlight oldest = std::move(in_flight_.front());
  in_flight_.pop_front();
  bytes_in_flight_ -= oldest.length;
  std::optional<sftp::SftpError> error;
  try {
    co_await sftp::SftpSession::settle_write(std::move(oldest.ticket));
  } catch (const sftp::SftpError& failed) {
    error = failed;
  }
  // Successes seen after a failure do not count: with 0 to 10 acknowledged, 10 to 20 refused and
  // 20 to 30 acknowledged, acknowledged_end_ stays at 10, which is where cut_back() ends the file.
  if (failure_) co_return;
  if (error) {
    failure_ = std::move(error);
    co_return;
  }
  acknowledged_end_ += oldest.length;
  if (on_done_) on_done_(oldest.length);
  // Answered, so sent: the transport no longer reads it.
  free_packets_.push_back(std::move(oldest.packet));
}

asio::awaitable<void> PipelinedWriter::cut_back() {
  while (!in_flight_.empty()) co_await settle_oldest();
  if (!failure_) co_return;
  sftp::SftpAttributes cut;
  cut.size = acknowledged_end_;
  try {
    co_await session_->fsetstat(handle_, cut);
  } catch (const sftp::SftpError&) {
    // Nothing more can be done over a lost session; the server wrote its requests in order.
  }
}

asio::awaitable<void> PipelinedWriter::fail_after_cut() {
  co_await cut_back();
  // failure_ stays set, so a further take_packets() or drain() throws it again until abandon()
  // clears it.
  throw *failure_;
}

asio::awaitable<void> PipelinedWriter::drain() {
  while (!in_flight_.empty()) co_await settle_oldest();
  if (failure_) co_await fail_after_cut();
}

asio::awaitable<void> PipelinedWriter::abandon() {
  co_await cut_back();
  failure_.reset();
}

}  // namespace velmar::transfer
