// The upload's writer against a server played by the test: each WRITE is
// settled on its own within a bound in bytes, packets come back for reuse once
// answered, and a failed WRITE among others in flight cuts the file back to the
// bytes acknowledged without a gap.
#include "transfer/pipelined_writer.hpp"
#include "sftp_test_transport.hpp"
#include "ssh/sftp/sftp_session.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace velmar::transfer {
namespace {

namespace sftp = ssh::sftp;
using namespace std::chrono_literals;

constexpr std::uint64_t kStart = 1000;

// What the scripted server saw.
struct Seen {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::uint64_t, std::size_t>> writes;  // offset, length
  std::vector<std::uint32_t> held;                            // WRITEs not answered yet
  std::size_t held_bytes = 0;
  std::size_t most_held_bytes = 0;
  std::vector<std::uint64_t> cut_sizes;  // FSETSTAT sizes
  std::vector<std::size_t> done;         // what the writer reported acknowledged

  bool wait_for_writes(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 20s, [&] { return writes.size() >= count; });
  }
};

class PipelinedWriterTest : public ::testing::Test {
 protected:
  // WRITEs are held until answer_oldest(), or answered at once, failing the one at `failing`.
  void start(bool hold, std::optional<std::uint64_t> failing = std::nullopt) {
    transport = std::make_shared<test::ScriptedTransport>(
        [this, hold, failing](std::span<const std::uint8_t> packet, test::ScriptedTransport& self) {
          test::SentPacket sent(packet);
          if (sent.type() == sftp::kFxpInit) return self.reply(test::version_packet());
          std::lock_guard lock(seen.mutex);
          if (sent.type() == sftp::kFxpFsetstat) {
            sent.string();
            if ((sent.u32() & sftp::kAttrSize) != 0) seen.cut_sizes.push_back(sent.u64());
            self.reply(test::status_packet(sent.id(), sftp::kStatusOk, ""));
          } else if (sent.type() == sftp::kFxpWrite) {
            sent.string();
            std::uint64_t offset = sent.u64();
            std::size_t length = sent.u32();
            seen.writes.emplace_back(offset, length);
            if (hold) {
              seen.held.push_back(sent.id());
              seen.held_bytes += length;
              seen.most_held_bytes = std::max(seen.most_held_bytes, seen.held_bytes);
            } else {
              bool fails = failing && offset == *failing;
              self.reply(test::status_packet(sent.id(), fails ? sftp::kStatusFailure : sftp::kStatusOk,
                                             fails ? "disk full" : ""));
            }
            seen.changed.notify_all();
          }
        });
    session = test::run_task(runtime, sftp::SftpSession::start(transport));
    writer = std::make_unique<PipelinedWriter>(session, "h", kStart, 4 * capacity(), [this](std::size_t length) {
      std::lock_guard lock(seen.mutex);
      seen.done.push_back(length);
    });
  }
  std::size_t capacity() const { return session->write_room(1); }

  void answer_oldest() {
    std::lock_guard lock(seen.mutex);
    ASSERT_FALSE(seen.held.empty());
    transport->reply(test::status_packet(seen.held.front(), sftp::kStatusOk, ""));
    seen.held.erase(seen.held.begin());
    seen.held_bytes -= seen.writes[seen.writes.size() - seen.held.size() - 1].second;
  }

  runtime::Runtime runtime{4, 1};
  Seen seen;
  std::shared_ptr<test::ScriptedTransport> transport;
  std::shared_ptr<sftp::SftpSession> session;
  std::unique_ptr<PipelinedWriter> writer;
};

// Fills `count` packets, one read's worth at a time, and sends `length` bytes; answers the packets taken.
asio::awaitable<std::vector<sftp::SftpWritePacket*>> send_in_reads(PipelinedWriter* writer, std::size_t per_read,
                                                                   std::size_t reads, std::size_t length) {
  std::vector<sftp::SftpWritePacket*> taken;
  for (std::size_t read = 0; read < reads; ++read) {
    std::vector<PipelinedWriter::Packet> packets = co_await writer->take_packets(per_read);
    for (auto& packet : packets) {
      std::memset(packet->data().data(), static_cast<int>(read), packet->capacity());
      taken.push_back(packet.get());
    }
    writer->push_packets(std::move(packets), std::min(length, per_read * writer->packet_capacity()));
    length -= std::min(length, per_read * writer->packet_capacity());
  }
  co_await writer->drain();
  co_return taken;
}

TEST_F(PipelinedWriterTest, SettlesEachWriteWithinTheBoundAndReusesItsPacket) {
  start(true);
  const std::size_t total = 6 * capacity() - 100;  // the last WRITE is short
  auto sending = asio::co_spawn(runtime.executor(), send_in_reads(writer.get(), 1, 6, total), asio::use_future);
  ASSERT_TRUE(seen.wait_for_writes(4));
  // The bound is full: one answer lets exactly one more WRITE out while the three others still wait.
  answer_oldest();
  ASSERT_TRUE(seen.wait_for_writes(5));
  {
    std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.held.size(), 4u);
    EXPECT_EQ(seen.done, std::vector<std::size_t>{capacity()});
  }
  answer_oldest();
  ASSERT_TRUE(seen.wait_for_writes(6));
  for (int i = 0; i < 4; ++i) answer_oldest();
  ASSERT_EQ(sending.wait_for(20s), std::future_status::ready);
  std::vector<sftp::SftpWritePacket*> taken = sending.get();

  std::lock_guard lock(seen.mutex);
  EXPECT_LE(seen.most_held_bytes, 4 * capacity());
  ASSERT_EQ(seen.writes.size(), 6u);
  std::uint64_t next = kStart;
  for (const auto& [offset, length] : seen.writes) {
    EXPECT_EQ(offset, next);
    next += length;
  }
  EXPECT_EQ(next, kStart + total);
  EXPECT_EQ(seen.done.size(), 6u);
  EXPECT_EQ(writer->acknowledged_end(), kStart + total);
  EXPECT_EQ(taken[4], taken[0]) << "the first packet answered is the next one filled";
  EXPECT_EQ(taken[5], taken[1]);
  EXPECT_TRUE(seen.cut_sizes.empty());
}

TEST_F(PipelinedWriterTest, AFailedWriteAmongOthersCutsTheFileBackToTheGaplessPrefix) {
  start(false, kStart + 1 * 32768);
  ASSERT_EQ(capacity(), 32768u) << "a server without limits takes 32 KiB per WRITE";
  auto sending =
      asio::co_spawn(runtime.executor(), send_in_reads(writer.get(), 4, 1, 4 * capacity()), asio::use_future);
  ASSERT_EQ(sending.wait_for(20s), std::future_status::ready);
  try {
    sending.get();
    ADD_FAILURE() << "the writes succeeded";
  } catch (const sftp::SftpError& error) {
    EXPECT_EQ(error.description(), "Failure: disk full");
  }
  std::lock_guard lock(seen.mutex);
  EXPECT_EQ(seen.writes.size(), 4u) << "all were in flight together";
  EXPECT_EQ(seen.cut_sizes, std::vector<std::uint64_t>{kStart + capacity()});
  EXPECT_EQ(seen.done, std::vector<std::size_t>{capacity()}) << "nothing after the gap counts as written";
  EXPECT_EQ(writer->acknowledged_end(), kStart + capacity());
}

}  // namespace
}  // namespace velmar::transfer
