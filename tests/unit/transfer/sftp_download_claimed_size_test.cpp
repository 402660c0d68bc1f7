// A download from a server that claims a size its file does not have: 2^55 bytes for a 100-byte file, more than
// any local disk holds, and 1 GiB, which the local disk may hold. A real server will not lie about a size, so the
// server here is played by the test.
#include "runtime/command_error.hpp"
#include "sftp_test_transport.hpp"
#include "ssh/connection_pool.hpp"
#include "ssh/sftp/sftp_error.hpp"
#include "ssh/sftp/sftp_session.hpp"
#include "transfer/sftp_download.hpp"
#include "transfer/transfer_registry.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace velmar::transfer {
namespace {

using namespace ssh::sftp;

// 2^55 bytes is 32768 times 2^40, which is the "32768.0 To" expected in the refusal below.
constexpr std::uint64_t kBeyondAnyDisk = std::uint64_t{1} << 55;
constexpr std::uint64_t kFitsOnTheDisk = std::uint64_t{1} << 30;
constexpr std::size_t kReal = 100;

// Repeats the alphabet, so the byte at offset 26 is 'a' again.
std::string file_bytes() {
  std::string bytes(kReal, '\0');
  for (std::size_t i = 0; i < kReal; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

TEST(SftpDownloadClaimedSize, AHugeClaimForASmallFileFailsClearlyWithBoundedWork) {
  for (const std::uint64_t claimed : {kBeyondAnyDisk, kFitsOnTheDisk}) {
    SCOPED_TRACE(claimed);
    runtime::Runtime runtime{4, 2};
    const std::string bytes = file_bytes();
    // Atomic because the scripted server's handler updates the counters while the test body reads
    // them, possibly on different threads.
    std::atomic<std::size_t> reads{0};
    std::atomic<std::uint64_t> requested{0};
    auto transport = std::make_shared<test::ScriptedTransport>(
        [&](std::span<const std::uint8_t> packet, test::ScriptedTransport& self) {
          test::SentPacket sent(packet);
          switch (sent.type()) {
            case kFxpInit:
              self.reply(test::version_packet());
              break;
            case kFxpStat:
            case kFxpLstat:
            case kFxpFstat: {
              // Every way of asking for the size gets the same false claim, so the client cannot
              // learn the truth from attributes, only from reading.
              SftpAttributes attrs;
              attrs.size = claimed;
              // Octal mode of a regular file with rw-r--r-- permissions.
              attrs.permissions = 0100644;
              self.reply(test::attrs_packet(sent.id(), attrs));
              break;
            }
            case kFxpOpen:
              self.reply(SftpPacketWriter(kFxpHandle).u32(sent.id()).string(std::string_view("h")).finish());
              break;
            case kFxpRead: {
              reads += 1;
              // Steps over the file handle; the fields are read in packet order, so without this
              // the offset and length would be taken from the wrong place.
              sent.string();
              std::uint64_t offset = sent.u64();
              std::uint32_t length = sent.u32();
              requested += length;
              // Must come before the subtraction below: the values are unsigned, and an offset
              // past 100 would wrap to a huge count.
              if (offset >= kReal) {
                self.reply(test::status_packet(sent.id(), kStatusEof, "End of file"));
                break;
              }
              // A read crossing the real end gets a short answer: 32768 bytes asked at offset 0
              // return 100, and a read at offset 100 then gets end of file.
              std::size_t count = std::min<std::uint64_t>(length, kReal - offset);
              std::string_view piece(bytes.data() + offset, count);
              self.reply(SftpPacketWriter(kFxpData).u32(sent.id()).string(piece).finish());
              break;
            }
            default:
              // Other requests, such as closing the handle, simply succeed, so the false size is
              // the only thing that can make the download fail.
              self.reply(test::status_packet(sent.id(), kStatusOk, "Success"));
          }
        });
    auto session = test::run_task(runtime, SftpSession::start(transport, SftpOptions{}));

    ssh::ConnectionPool pool;
    auto id = test::run_task(runtime, ssh::insert_connection(pool, "user", "scripted", 22, session, nullptr));
    ASSERT_TRUE(id);
    TransferRegistry registry;
    std::vector<TransferProgress> events;
    // Guards events, since progress may be reported from the runtime's threads.
    std::mutex mutex;
    TransferServices services{pool, registry, [&](const TransferProgress& progress) {
                                std::lock_guard lock(mutex);
                                events.push_back(progress);
                              }};
    test::TempFolder local;
    const std::string target = (local.path() / "claimed.bin").string();
    // Measured on the folder that receives the download, because free space decides which of the
    // two failures is expected.
    const bool fits = std::filesystem::space(local.path()).available >= claimed;
    if (claimed == kFitsOnTheDisk && !fits) continue;  // this machine's disk cannot take the claim

    std::string error;
    try {
      test::run_task(runtime,
                     sftp_download(services, runtime.blocking_pool(), {*id, "/srv/claimed.bin", target, "d-1"}));
      ADD_FAILURE() << "the download succeeded";
    } catch (const CommandError& failure) {
      error = failure.what();
    }
    // Only the 2^55 claim can get here, as a 1 GiB claim that does not fit was skipped above.
    if (!fits) {
      // Refused before a byte is asked for or written.
      EXPECT_TRUE(
          error.starts_with("Espace disque insuffisant pour télécharger " + target + " : 32768.0 To nécessaires, "))
          << error;
      EXPECT_EQ(reads.load(), 0u);
      EXPECT_FALSE(std::filesystem::exists(target + ".velmarpart"));
      continue;
    }
    // With room on the disk, the lie shows only when end of file arrives before the claimed size.
    EXPECT_EQ(error, "/srv/claimed.bin a changé pendant le transfert (fin de fichier inattendue).");
    // Work stays within the first chunks the workers took: no request, buffer or record per claimed byte.
    EXPECT_LT(reads.load(), 2000u);
    // 64 MiB is a sixteenth of the 1 GiB claim, so asking for the whole claimed range would fail
    // here.
    EXPECT_LT(requested.load(), std::uint64_t{64} << 20);
    EXPECT_FALSE(std::filesystem::exists(target));
    // The partial file may or may not remain after the failure. The error code keeps a missing one
    // from throwing, and its size is checked only if it exists.
    std::error_code ignored;
    const auto partial = std::filesystem::file_size(target + ".velmarpart", ignored);
    if (!ignored) {
      EXPECT_LE(partial, kReal);
    }
    // Holds the lock while reading events, in case a worker is still reporting.
    std::lock_guard lock(mutex);
    for (const auto& event : events) EXPECT_LE(event.transferred, kReal) << "progress past the real bytes";
  }
}

}  // namespace
}  // namespace velmar::transfer
