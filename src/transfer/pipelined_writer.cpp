#include "transfer/pipelined_writer.hpp"

#include "runtime/reply_slot.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>

#include <algorithm>
#include <span>

namespace velmar::transfer {

namespace sftp = ssh::sftp;

struct PipelinedWriter::InFlight {
  Buffer buffer;
  std::size_t length = 0;
  std::shared_ptr<runtime::ReplySlot<Result>> done;
};

namespace {

// Owns what the write needs, so it may outlive the writer's caller.
asio::awaitable<void> write_chunk(std::shared_ptr<sftp::SftpSession> session, std::string handle,
                                  std::uint64_t offset, PipelinedWriter::Buffer buffer, std::size_t length,
                                  std::shared_ptr<runtime::ReplySlot<PipelinedWriter::Result>> done) {
  PipelinedWriter::Result result;
  try {
    std::span<const std::uint8_t> bytes(buffer->data(), length);
    co_await session->write(handle, offset, bytes);
    result.acknowledged = length;
  } catch (const sftp::SftpWriteError& error) {
    result.acknowledged = error.acknowledged();
    result.error = sftp::SftpError(error);
  } catch (const sftp::SftpError& error) {
    result.error = error;
  }
  done->set(std::move(result));
}

}  // namespace

PipelinedWriter::PipelinedWriter(std::shared_ptr<sftp::SftpSession> session, std::string handle,
                                 std::uint64_t offset, std::size_t depth, ChunkDone on_done)
    : session_(std::move(session)),
      handle_(std::move(handle)),
      next_offset_(offset),
      acknowledged_end_(offset),
      depth_(std::max<std::size_t>(depth, 1)),
      on_done_(std::move(on_done)) {}

PipelinedWriter::Buffer PipelinedWriter::take_buffer(std::size_t size) {
  Buffer buffer;
  if (!spare_.empty()) {
    buffer = std::move(spare_.back());
    spare_.pop_back();
  } else {
    buffer = std::make_shared<std::vector<std::uint8_t>>();
  }
  buffer->resize(size);
  return buffer;
}

asio::awaitable<void> PipelinedWriter::push(Buffer buffer, std::size_t length) {
  while (in_flight_.size() >= depth_) co_await settle_oldest();
  if (failure_) co_await fail_after_cut();
  if (length == 0) {
    keep_spare(std::move(buffer));
    co_return;
  }
  auto executor = co_await asio::this_coro::executor;
  auto entry = std::make_shared<InFlight>();
  entry->buffer = buffer;
  entry->length = length;
  entry->done = runtime::make_reply_slot<Result>(executor);
  auto write = write_chunk(session_, handle_, next_offset_, std::move(buffer), length, entry->done);
  asio::co_spawn(executor, std::move(write), asio::detached);
  next_offset_ += length;
  in_flight_.push_back(std::move(entry));
}

asio::awaitable<void> PipelinedWriter::settle_oldest() {
  std::shared_ptr<InFlight> oldest = std::move(in_flight_.front());
  in_flight_.pop_front();
  Result result = co_await oldest->done->wait();
  if (!failure_) {
    acknowledged_end_ += result.acknowledged;
    if (result.error) {
      failure_ = std::move(result.error);
    } else if (on_done_) {
      on_done_(oldest->length);
    }
  }
  keep_spare(std::move(oldest->buffer));
}

void PipelinedWriter::keep_spare(Buffer buffer) {
  // Never more spares than chunks in flight, whoever made the buffers.
  if (spare_.size() < depth_) spare_.push_back(std::move(buffer));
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
