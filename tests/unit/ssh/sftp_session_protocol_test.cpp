// The SFTP client against a server played by the test: time limits, a stream
// that ends, replies of the wrong kind or shape, limits, failed and short
// transfers, all of which a real server will not do on demand.
#include "runtime/deadline.hpp"
#include "ssh/sftp/sftp_session.hpp"
#include "sftp_test_transport.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <numeric>

namespace velmar::ssh::sftp {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Extensions = std::vector<std::pair<std::string, std::string>>;

// Each test writes a responder that plays the server, gets a session from start() and drives it
// through run() or failure_of(). The transport stays reachable in the fixture, so a test can also
// reply late, end the stream or look at what was sent.
class SftpProtocolTest : public ::testing::Test {
 protected:
  // A server that answers INIT with `extensions` and every other packet through `respond`.
  std::shared_ptr<SftpSession> start(test::ScriptedTransport::Responder respond, Extensions extensions = {},
                                     SftpOptions options = {}) {
    // INIT is answered here, so a responder sees only what comes after it. With a null responder
    // those later packets get no reply at all, which is how the time-out tests keep requests
    // pending.
    transport = std::make_shared<test::ScriptedTransport>(
        [respond = std::move(respond), extensions](std::span<const std::uint8_t> packet,
                                                   test::ScriptedTransport& self) {
          if (test::packet_type(packet) == kFxpInit) {
            self.reply(test::version_packet(extensions));
          } else if (respond) {
            respond(packet, self);
          }
        });
    return run(SftpSession::start(transport, options));
  }

  // Lets a plain test body run a session coroutine and take its result. An exception from the task
  // comes out of this call, which failure_of() relies on.
  template <class T>
  T run(asio::awaitable<T> task) {
    return test::run_task(runtime, std::move(task));
  }
  template <class T>
  SftpError failure_of(asio::awaitable<T> task) {
    try {
      run(std::move(task));
    } catch (const SftpError& error) {
      return error;
    }
    ADD_FAILURE() << "the request succeeded";
    // The test has already been marked as failed; this value only gives the caller something to
    // return, and a comparison with it may add a second failure.
    return SftpError::unexpected_packet();
  }

  runtime::Runtime runtime{4, 1};
  std::shared_ptr<test::ScriptedTransport> transport;
};

TEST_F(SftpProtocolTest, ARequestWithoutReplyTimesOut) {
  // The limit is shortened so that the test does not have to sit through the default one.
  SftpOptions options;
  options.request_timeout = 200ms;
  auto session = start(nullptr, {}, options);
  auto began = std::chrono::steady_clock::now();
  std::vector<std::future<SftpAttributes>> waiting;
  for (int i = 0; i < 3; ++i) {
    // All three are spawned before any is waited for, so their time limits run side by side and
    // each must end on its own.
    waiting.push_back(asio::co_spawn(runtime.executor(), session->stat("x"), asio::use_future));
  }
  for (auto& request : waiting) {
    ASSERT_EQ(request.wait_for(10s), std::future_status::ready);
    try {
      request.get();
      ADD_FAILURE() << "answered without a reply";
    } catch (const SftpError& error) {
      EXPECT_EQ(error.kind(), SftpErrorKind::timeout);
      EXPECT_EQ(error.description(), "Timeout");
    }
  }
  // The lower bound catches a request that fails early and merely calls it a time-out.
  EXPECT_GE(std::chrono::steady_clock::now() - began, 200ms);
  EXPECT_FALSE(session->closed()) << "a time-out leaves the session usable";
  // Had the session been closed by the earlier time-outs, this would fail with a connection error
  // instead of running into its own limit.
  EXPECT_EQ(failure_of(session->stat("y")).description(), "Timeout");
}

TEST_F(SftpProtocolTest, AReplyForAnAbandonedWaitIsDropped) {
  std::mutex mutex;
  std::vector<std::uint32_t> unanswered;
  auto session = start([&](std::span<const std::uint8_t> packet, test::ScriptedTransport& self) {
    test::SentPacket sent(packet);
    SftpAttributes attrs;
    // The id of a "slow" request is noted and left without a reply, so the test can answer it once
    // nobody is waiting. Any other path is answered at once with size 2.
    if (sent.string() == "slow") {
      std::lock_guard lock(mutex);
      unanswered.push_back(sent.id());
      return;
    }
    attrs.size = 2;
    self.reply(test::attrs_packet(sent.id(), attrs));
  });
  // with_deadline() gives an empty optional when the 50 ms run out, and the wait for the reply is
  // abandoned while the session stays open.
  std::optional<SftpAttributes> gave_up = run(runtime::with_deadline(session->stat("slow"), 50ms));
  EXPECT_FALSE(gave_up.has_value());
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(unanswered.size(), 1u);
    // The late reply carries size 1 and the normal ones size 2, so a reply handed to the wrong
    // request would show in the checks below.
    SftpAttributes late;
    late.size = 1;
    transport->reply(test::attrs_packet(unanswered[0], late));
  }
  EXPECT_EQ(run(session->stat("fast")).size, 2u) << "each reply reaches its own request";
  EXPECT_EQ(run(session->stat("fast")).size, 2u);
}

TEST_F(SftpProtocolTest, TheStreamEndingFailsEveryPendingRequestAtOnce) {
  auto session = start(nullptr);
  std::vector<std::future<SftpAttributes>> waiting;
  for (int i = 0; i < 5; ++i) {
    waiting.push_back(asio::co_spawn(runtime.executor(), session->stat("x"), asio::use_future));
  }
  // Six packets are INIT and the five STATs. The spawned requests run on other threads, so the
  // stream may end only once all of them are out; otherwise some would fail as new requests and
  // not as pending ones.
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       transport->sent().size() < 6 && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(1ms);
  }
  transport->end_stream("canal fermé");
  const std::string lost = "I/O: connexion SFTP fermée : canal fermé";
  for (auto& request : waiting) {
    ASSERT_EQ(request.wait_for(5s), std::future_status::ready) << "long before the 60 s limit";
    try {
      request.get();
      ADD_FAILURE() << "answered after the stream ended";
    } catch (const SftpError& error) {
      EXPECT_EQ(error.kind(), SftpErrorKind::io);
      EXPECT_EQ(error.description(), lost);
    }
  }
  EXPECT_TRUE(session->closed());
  // The reason the stream ended is kept, so a request made afterwards fails with the same text and
  // does not wait for a time limit.
  EXPECT_EQ(failure_of(session->stat("later")).description(), lost);
}

TEST_F(SftpProtocolTest, RepliesOfTheWrongKindOrShapeFailTheirRequestOnly) {
  auto session = start([](std::span<const std::uint8_t> packet, test::ScriptedTransport& self) {
    test::SentPacket sent(packet);
    std::uint32_t id = sent.id();
    // A well-formed NAME reply with a count of 0: realpath() needs a name and fails, while
    // realpath_names() returns the empty list.
    if (sent.type() == kFxpRealpath) {
      self.reply(SftpPacketWriter(kFxpName).u32(id).u32(0).finish());
      return;
    }
    // Every READ gets 10 bytes whatever length it asked for, which is too much for the reads of 4
    // below.
    if (sent.type() == kFxpRead) {
      self.reply(SftpPacketWriter(kFxpData).u32(id).string("0123456789").finish());
      return;
    }
    std::string path = sent.string();
    if (path == "handle") {
      self.reply(SftpPacketWriter(kFxpHandle).u32(id).string("h").finish());
    } else if (path == "truncated") {
      // The flags announce a size, which takes 8 bytes, but only 4 follow.
      self.reply(SftpPacketWriter(kFxpAttrs).u32(id).u32(kAttrSize).u32(1).finish());
    } else if (path == "unknown type") {
      // The type is unknown but the id is readable, so the failure can go to the request it
      // belongs to.
      self.reply(SftpPacketWriter(99).u32(id).finish());
    } else if (path == "status ok") {
      // Even an Ok status fails a STAT, since it brings no attributes; it is reported as a status
      // error with the server's text.
      self.reply(test::status_packet(id, kStatusOk, "fine"));
    } else {
      self.reply(test::attrs_packet(id, SftpAttributes{}));
    }
  });
  struct Case {
    const char* path;
    std::string description;
  };
  std::vector<Case> cases = {
      {"handle", "Unexpected packet"},
      {"unknown type", "Unexpected packet"},
      {"status ok", "Ok: fine"},
      {"truncated", "Unexpected behavior: réponse SFTP mal formée : données tronquées"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure_of(session->stat(c.path)).description(), c.description) << c.path;
    // A good request after each bad reply shows that the failure stayed with one request and the
    // stream is still read in step.
    EXPECT_EQ(run(session->stat("fine")), SftpAttributes{}) << "the session goes on after " << c.path;
  }
  EXPECT_EQ(failure_of(session->realpath(".")).description(), "Unexpected behavior: réponse REALPATH sans aucun nom");
  EXPECT_TRUE(run(session->realpath_names(".")).empty());
  // Surplus bytes are an error and are not cut down to the 4 requested, for a single READ and for
  // a range alike.
  EXPECT_EQ(failure_of(session->read("h", 0, 4)).description(),
            "Unexpected behavior: 10 octets reçus pour une lecture de 4");
  EXPECT_EQ(failure_of(session->read_range("h", 0, 4)).description(),
            "Unexpected behavior: 10 octets reçus pour une lecture de 4");
  EXPECT_EQ(failure_of(session->readdir("h")).description(), "Unexpected packet") << "DATA for a READDIR";
}

TEST_F(SftpProtocolTest, AnOverlongFrameEndsTheSession) {
  auto session = start([](std::span<const std::uint8_t>, test::ScriptedTransport& self) {
    // The length 0x00500000 is 5242880, above the limit of 4194304. No id ever arrives, so the
    // failure cannot be pinned on one request and has to end the whole session.
    self.reply(Bytes{0x00, 0x50, 0x00, 0x00, kFxpData});
  });
  const std::string refused = "Limit exceeded: paquet SFTP de 5242880 octets reçu, au plus 4194304 acceptés";
  EXPECT_EQ(failure_of(session->stat("x")).description(), refused);
  EXPECT_TRUE(session->closed());
  // The request may fail before the transport has been closed, so the closing is polled for, up to
  // 60 seconds.
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       !transport->was_closed() && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(transport->was_closed());
  EXPECT_EQ(failure_of(session->stat("y")).description(), refused);
}

TEST_F(SftpProtocolTest, StaysWithinTheServersLimitsOrTheDefaults) {
  struct Case {
    const char* name;
    std::optional<SftpServerLimits> limits;
    std::size_t packet;
    std::size_t read;
    std::size_t write;
  };
  // Without limits, or with figures of 0, the defaults of 34000, 32768 and 32768 apply. In the
  // last case the server allows writes of 65536 but packets of 40000. A WRITE spends 4 + 1 + 4 + 4
  // + 8 + 4 = 25 bytes around the 8-byte handle and the data, which leaves 39967. Reads keep
  // 65536, because their data travels in the reply.
  std::vector<Case> cases = {
      {"no limits offered", std::nullopt, 34000, 32768, 32768},
      {"small limits", SftpServerLimits{1000, 500, 600, 10}, 1000, 500, 600},
      {"figures left at zero", SftpServerLimits{0, 0, 0, 0}, 34000, 32768, 32768},
      {"room for data bounded by the packet", SftpServerLimits{40000, 65536, 65536, 0}, 40000, 65536,
       40000 - 25 - 8},  // prefix, type, id, handle "a-handle", offset, length,
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mutex mutex;
    std::size_t largest_packet = 0, largest_write = 0, largest_read = 0, writes = 0;
    Extensions extensions;
    // The session asks for the limits only if the server announced the extension, so the responder
    // can read c.limits without checking it.
    if (c.limits) extensions.emplace_back("limits@openssh.com", "1");
    auto session = start(
        [&](std::span<const std::uint8_t> packet, test::ScriptedTransport& self) {
          test::SentPacket sent(packet);
          std::lock_guard lock(mutex);
          largest_packet = std::max(largest_packet, packet.size());
          if (sent.type() == kFxpExtended) {
            SftpServerLimits limits = *c.limits;
            self.reply(SftpPacketWriter(kFxpExtendedReply)
                           .u32(sent.id())
                           .u64(limits.max_packet_length)
                           .u64(limits.max_read_length)
                           .u64(limits.max_write_length)
                           .u64(limits.max_open_handles)
                           .finish());
          } else if (sent.type() == kFxpWrite) {
            // SentPacket hands out fields in wire order, so the handle and the offset have to be
            // read past before the data.
            sent.string();
            sent.u64();
            largest_write = std::max<std::size_t>(largest_write, sent.string().size());
            writes += 1;
            self.reply(test::status_packet(sent.id(), kStatusOk, ""));
          } else if (sent.type() == kFxpRead) {
            sent.string();
            sent.u64();
            std::size_t length = sent.u32();
            largest_read = std::max(largest_read, length);
            self.reply(SftpPacketWriter(kFxpData).u32(sent.id()).string(std::string(length, 'r')).finish());
          }
        },
        extensions);
    EXPECT_EQ(session->max_packet_length(), c.packet);
    EXPECT_EQ(session->max_read_length(), c.read);

    Bytes data(100 * 1024, 'w');
    run(session->write("a-handle", 0, data));
    EXPECT_EQ(largest_write, c.write);
    // Rounded up: 102400 bytes take 4 writes of at most 32768, 171 of at most 600, or 3 of at most
    // 39967.
    EXPECT_EQ(writes, (data.size() + c.write - 1) / c.write);
    EXPECT_EQ(run(session->read_range("a-handle", 0, 70000)), Bytes(70000, 'r'));
    EXPECT_EQ(largest_read, std::min<std::size_t>(c.read, 70000));
    EXPECT_LE(largest_packet, c.packet);
    // The path alone is as long as the largest packet, so with its header it cannot fit. The
    // responder does not answer STAT: had the packet been sent, the request would end in a
    // time-out and not in this kind.
    EXPECT_EQ(failure_of(session->stat(std::string(c.packet, 'p'))).kind(), SftpErrorKind::limit_exceeded);
  }
}

TEST_F(SftpProtocolTest, UnannouncedExtensionsAreRefusedWithoutAsking) {
  // fsync is announced with version "2", so it stays in the announced list but does not count as
  // supported, and calling it is refused like an extension never mentioned.
  auto session = start(nullptr, {{"fsync@openssh.com", "2"}, {"posix-rename@openssh.com", "1"}});
  EXPECT_FALSE(session->extensions().fsync) << "only version \"1\" is known";
  EXPECT_TRUE(session->extensions().posix_rename);
  EXPECT_EQ(session->extensions().announced.size(), 2u);
  EXPECT_EQ(failure_of(session->fsync("h")).description(),
            "Operation unsupported: extension fsync@openssh.com non proposée par le serveur");
  EXPECT_EQ(failure_of(session->hardlink("a", "b")).status_code(), kStatusOpUnsupported);
  EXPECT_EQ(failure_of(session->statvfs("/")).status_code(), kStatusOpUnsupported);
  EXPECT_EQ(failure_of(session->expand_path("~")).status_code(), kStatusOpUnsupported);
  // The responder is null, so a request that was sent would wait for its time limit; the count
  // proves that the refusals come from the client itself.
  EXPECT_EQ(transport->sent().size(), 1u) << "nothing but INIT went out";
}

TEST_F(SftpProtocolTest, AFailedWriteReportsTheBytesAcknowledgedWithoutAGap) {
  std::mutex mutex;
  std::vector<std::uint64_t> offsets;
  auto session = start([&](std::span<const std::uint8_t> packet, test::ScriptedTransport& self) {
    test::SentPacket sent(packet);
    sent.string();
    std::uint64_t offset = sent.u64();
    {
      std::lock_guard lock(mutex);
      offsets.push_back(offset);
    }
    // The write starts at offset 1000 in pieces of 32768, so this picks the third piece, at 66536.
    // The ones before and after it succeed.
    bool full = offset == 1000 + 2 * 32768;
    self.reply(test::status_packet(sent.id(), full ? kStatusFailure : kStatusOk, full ? "disk full" : ""));
  });
  Bytes data(200 * 1024, 'd');
  try {
    run(session->write("h", 1000, data));
    ADD_FAILURE() << "the write succeeded";
  } catch (const SftpWriteError& error) {
    EXPECT_EQ(error.description(), "Failure: disk full");
    // Only the unbroken run from the start counts, 65536 bytes here, so a caller can resume from
    // that point without leaving a hole in the file.
    EXPECT_EQ(error.acknowledged(), 2u * 32768) << "the later WRITEs that succeeded come after the gap";
  }
  std::lock_guard lock(mutex);
  // 204800 bytes make six full pieces and one of 8192. The seventh was sent although the third
  // failed.
  EXPECT_EQ(offsets.size(), 7u) << "all pieces were in flight together";
  EXPECT_FALSE(session->closed());
}

TEST_F(SftpProtocolTest, ShortReadsAreFollowedByRequestsForTheRest) {
  Bytes file(200 * 1024);
  std::iota(file.begin(), file.end(), std::uint8_t{0});
  // i * 7 alone would repeat every 256 bytes; adding i / 251 shifts the pattern, so a piece put at
  // the wrong offset shows up in the comparison.
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  auto session = start([&](std::span<const std::uint8_t> packet, test::ScriptedTransport& self) {
    test::SentPacket sent(packet);
    sent.string();
    std::uint64_t offset = sent.u64();
    std::size_t length = sent.u32();
    if (offset >= file.size()) {
      self.reply(test::status_packet(sent.id(), kStatusEof, "End of file"));
      return;
    }
    // Gives a little over half of what was asked, never more than the request or the rest of the
    // file: 16385 bytes for 32768, 501 for 1000. The + 1 makes a request for one byte get that
    // byte, so repeated reads always move forward.
    std::size_t count = std::min({length / 2 + 1, length, static_cast<std::size_t>(file.size() - offset)});
    self.reply(SftpPacketWriter(kFxpData)
                   .u32(sent.id())
                   .string(std::span<const std::uint8_t>(file).subspan(offset, count))
                   .finish());
  });
  // The range asks for 300 KiB of a 200 KiB file: the end of file ends the read normally, and the
  // result is just what exists.
  EXPECT_EQ(run(session->read_range("h", 0, 300 * 1024)), file);
  Bytes slice(file.begin() + 100, file.begin() + 100 + 50000);
  EXPECT_EQ(run(session->read_range("h", 100, 50000)), slice);
  Bytes piece = run(session->read("h", 0, 1000));
  EXPECT_EQ(piece, Bytes(file.begin(), file.begin() + 501)) << "a single READ hands over what came";
}

TEST_F(SftpProtocolTest, AListingPastItsLimitsFailsAndClosesItsHandle) {
  struct Case {
    const char* name;
    std::size_t max_entries;
    std::size_t max_name_bytes;
    std::size_t name_length;
  };
  // Each case trips one limit while staying clear of the other. With 10-byte names, 1000 entries
  // are passed at only about 11000 name bytes. With 4000-byte names, each READDIR adds 400000
  // bytes, so the third passes 1048576 at just 300 entries.
  const std::vector<Case> cases = {
      {"entries", 1000, 1u << 20, 10},
      {"name bytes", 1'000'000, 1u << 20, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An endless folder: every READDIR gets 100 more names.
    std::atomic<std::size_t> readdirs = 0, closes = 0;
    SftpOptions options;
    options.max_listing_entries = c.max_entries;
    options.max_listing_name_bytes = c.max_name_bytes;
    auto session = start(
        [&](std::span<const std::uint8_t> packet, test::ScriptedTransport& self) {
          test::SentPacket sent(packet);
          if (sent.type() == kFxpOpendir) {
            self.reply(SftpPacketWriter(kFxpHandle).u32(sent.id()).string("h").finish());
          } else if (sent.type() == kFxpReaddir) {
            SftpPacketWriter names(kFxpName);
            names.u32(sent.id()).u32(100);
            for (int i = 0; i < 100; ++i) {
              // The READDIR count and the index make each name unique, and resize() then pads it
              // to the exact length the byte limit is worked out from.
              std::string name = std::to_string(readdirs.load()) + "-" + std::to_string(i);
              name.resize(c.name_length, 'x');
              names.string(name).string("").attributes(SftpAttributes{});
            }
            ++readdirs;
            self.reply(names.finish());
          } else if (sent.type() == kFxpStat) {
            self.reply(test::attrs_packet(sent.id(), SftpAttributes{}));
          } else {
            if (sent.type() == kFxpClose) ++closes;
            self.reply(test::status_packet(sent.id(), kStatusOk, ""));
          }
        },
        {}, options);
    // The server never sends an end of listing, so only the client's own limits can stop this
    // call.
    SftpError error = failure_of(session->read_dir("/huge"));
    EXPECT_EQ(error.kind(), SftpErrorKind::limit_exceeded);
    EXPECT_EQ(error.description(), fmt::format("Limit exceeded: dossier trop grand (plus de {} entrées ou de 1 Mio de "
                                               "noms), liste abandonnée",
                                               c.max_entries));
    // Exactly 1000 entries are still allowed, so ten replies pass and the eleventh is refused:
    // 1000 / 100 + 1. For the byte limit this bound is only a loose one.
    EXPECT_LE(readdirs.load(), c.max_entries / 100 + 1);
    // The handle is given back, and the session serves the next request.
    EXPECT_EQ(run(session->stat("/")), SftpAttributes{});
    // Exactly one CLOSE: the handle is released although the listing failed, and not a second
    // time.
    EXPECT_EQ(closes.load(), 1u);
  }
}

TEST_F(SftpProtocolTest, RefusesAServerOfAnotherVersion) {
  // This test builds its own transport because start() in the fixture answers INIT with its own
  // version packet before a responder is asked.
  auto other = std::make_shared<test::ScriptedTransport>(
      [](std::span<const std::uint8_t>, test::ScriptedTransport& self) {
        self.reply(SftpPacketWriter(kFxpVersion).u32(4).finish());
      });
  try {
    run(SftpSession::start(other));
    ADD_FAILURE() << "started";
  } catch (const SftpError& error) {
    EXPECT_EQ(error.description(),
              "Unexpected behavior: le serveur parle la version SFTP 4, seule la version 3 est prise en charge");
  }
  // The caller never receives a session it could close, so a refused start has to close the
  // transport itself.
  EXPECT_TRUE(other->was_closed());
}

}  // namespace
}  // namespace velmar::ssh::sftp
