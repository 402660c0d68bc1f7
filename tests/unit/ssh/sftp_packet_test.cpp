// The wire format: frames cut from a stream split anywhere, every reply kind
// parsed, and malformed input refused with the client's own texts.
#include "ssh/sftp/sftp_packet.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace velmar::ssh::sftp {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Drops the 4-byte length prefix that finish() puts in front, leaving type and fields, which is
// what the decoder hands over and decode_reply() takes. The packet must hold at least those 4
// bytes.
Bytes frame_body(Bytes packet) { return Bytes(packet.begin() + 4, packet.end()); }

// Feeds `stream` in pieces cut at `cuts` and collects the frames handed over.
std::vector<Bytes> frames_of(const Bytes& stream, const std::vector<std::size_t>& cuts) {
  // `cuts` must rise and stay within the stream, because each piece is taken as cut - start, an
  // unsigned difference. A cut at 0 is allowed and feeds an empty piece first.
  SftpFrameDecoder decoder;
  std::vector<Bytes> frames;
  std::size_t start = 0;
  // The span does not own its bytes, so every frame is copied into its own vector before the
  // callback returns.
  auto collect = [&](std::span<const std::uint8_t> frame) { frames.emplace_back(frame.begin(), frame.end()); };
  for (std::size_t cut : cuts) {
    decoder.feed(std::span(stream).subspan(start, cut - start), collect);
    start = cut;
  }
  decoder.feed(std::span(stream).subspan(start), collect);
  // Idle here means that no half-received frame is left over once the whole stream has been fed.
  EXPECT_TRUE(decoder.idle());
  return frames;
}

TEST(SftpFrameDecoder, FramesSurviveAnySplitOfTheStream) {
  // The packets take 33, 15 and 70013 bytes with their prefixes. The last is far longer than any
  // random piece below, so its body has to be gathered over many feeds.
  std::vector<Bytes> packets = {
      SftpPacketWriter(kFxpStatus).u32(7).u32(2).string("No such file").string("").finish(),
      SftpPacketWriter(kFxpHandle).u32(8).string("h1").finish(),
      SftpPacketWriter(kFxpData).u32(9).string(std::string(70000, 'x')).finish(),
  };
  Bytes stream;
  std::vector<Bytes> expected;
  for (const Bytes& packet : packets) {
    stream.insert(stream.end(), packet.begin(), packet.end());
    expected.push_back(frame_body(packet));
  }
  // Every single cut point, then byte by byte, then random pieces.
  for (std::size_t cut = 0; cut <= stream.size(); cut += (cut < 40 || stream.size() - cut < 40) ? 1 : 997) {
    // Cuts 0 to 40 go one by one, which covers the first 33-byte packet and the length prefix of
    // the second at offsets 33 to 36; after that the cut moves on by 997 bytes.
    ASSERT_EQ(frames_of(stream, {cut}), expected) << "cut at " << cut;
  }
  // Cuts at 1, 2, up to size - 1 make each piece one byte long; the last byte goes in through the
  // feed after the loop in frames_of().
  std::vector<std::size_t> every_byte;
  for (std::size_t i = 1; i < stream.size(); ++i) every_byte.push_back(i);
  EXPECT_EQ(frames_of(stream, every_byte), expected);
  // The fixed seed gives the same cuts on every run, so a failing round can be repeated.
  std::mt19937 random(42);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::size_t> cuts;
    // The added 1 keeps the cuts strictly rising even when the random part is 0.
    for (std::size_t at = random() % 300; at < stream.size(); at += 1 + random() % 5000) cuts.push_back(at);
    ASSERT_EQ(frames_of(stream, cuts), expected) << "round " << round;
  }
}

TEST(SftpFrameDecoder, RefusesEmptyAndOverlongFrames) {
  struct Case {
    const char* name;
    Bytes stream;
    SftpErrorKind kind;
    std::string description;
  };
  // 0x00100001 is 1048577, one more than the 1048576 allowed. The huge case holds nothing but its
  // prefix, so the length must be refused as soon as it is known, without waiting for a body or
  // reserving room for it.
  std::vector<Case> cases = {
      {"empty frame", {0, 0, 0, 0}, SftpErrorKind::unexpected_behavior, "Unexpected behavior: paquet SFTP vide reçu"},
      {"over the limit", {0, 0x10, 0, 1, 101}, SftpErrorKind::limit_exceeded,
       "Limit exceeded: paquet SFTP de 1048577 octets reçu, au plus 1048576 acceptés"},
      {"huge length", {0xff, 0xff, 0xff, 0xff}, SftpErrorKind::limit_exceeded,
       "Limit exceeded: paquet SFTP de 4294967295 octets reçu, au plus 1048576 acceptés"},
  };
  for (const Case& c : cases) {
    // The same bytes go in at once and then one at a time, because a length prefix that arrives in
    // pieces must be checked just like a whole one.
    for (bool split : {false, true}) {
      SftpFrameDecoder decoder(1024 * 1024);
      auto ignore = [](std::span<const std::uint8_t>) {};
      try {
        if (split) {
          for (std::uint8_t byte : c.stream) decoder.feed(std::span(&byte, 1), ignore);
        } else {
          decoder.feed(c.stream, ignore);
        }
        // Reached only if no feed threw; when the bytes come one by one, the exception may leave
        // the loop before the last of them.
        ADD_FAILURE() << c.name << ": accepted";
      } catch (const SftpError& error) {
        EXPECT_EQ(error.kind(), c.kind) << c.name;
        EXPECT_EQ(error.description(), c.description) << c.name;
      }
    }
  }
}

TEST(SftpReplyDecoding, ReadsEveryReplyKind) {
  // The values are picked to expose narrow or signed handling: a size that needs 64 bits, a time
  // of 4000000000 that exceeds a signed 32-bit integer, and an extended value holding a NUL and a
  // 0xff byte.
  SftpAttributes full;
  full.size = 0x123456789abcdefULL;
  full.owner = SftpOwnerIds{1000, 100};
  full.permissions = 0100644;
  full.times = SftpTimes{1700000000, 4000000000u};
  full.extended = {{"acl@example.com", std::string("\0\xff", 2)}};

  // A VERSION reply has no request id: the version number follows the type directly, then name and
  // value pairs up to the end of the frame.
  SftpReplyView version = decode_reply(frame_body(
      SftpPacketWriter(kFxpVersion).u32(3).string("limits@openssh.com").string("1").string("x").string("").finish()));
  const auto& announced = std::get<SftpVersionReply>(version.body);
  EXPECT_EQ(announced.version, 3u);
  EXPECT_EQ(announced.extensions,
            (std::vector<std::pair<std::string, std::string>>{{"limits@openssh.com", "1"}, {"x", ""}}));

  SftpReplyView status =
      decode_reply(frame_body(SftpPacketWriter(kFxpStatus).u32(5).u32(2).string("gone").string("en").finish()));
  EXPECT_EQ(status.id, 5u);
  EXPECT_EQ(std::get<SftpStatusReply>(status.body).code, 2u);
  EXPECT_EQ(std::get<SftpStatusReply>(status.body).message, "gone");
  // Old servers stop after the code.
  SftpReplyView bare = decode_reply(frame_body(SftpPacketWriter(kFxpStatus).u32(6).u32(1).finish()));
  EXPECT_EQ(std::get<SftpStatusReply>(bare.body).code, 1u);
  EXPECT_EQ(std::get<SftpStatusReply>(bare.body).message, "");

  // The frame is kept in a variable because the decoded data points into it; a temporary would be
  // gone before the bytes are compared.
  Bytes data_frame = frame_body(SftpPacketWriter(kFxpData).u32(7).string(std::string("a\0b", 3)).finish());
  SftpReplyView data = decode_reply(data_frame);
  auto bytes = std::get<SftpDataReply>(data.body).data;
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("a\0b", 3));
  // The data starts after the type (1 byte), the id (4) and the string length (4), hence offset 9.
  EXPECT_EQ(bytes.data(), data_frame.data() + 9) << "data is a view into the frame";

  SftpReplyView attrs = decode_reply(frame_body(SftpPacketWriter(kFxpAttrs).u32(8).attributes(full).finish()));
  EXPECT_EQ(std::get<SftpAttrsReply>(attrs.body).attrs, full);
  // Attributes with no field set must come back with no field set, not with zeros in their place.
  SftpReplyView none = decode_reply(frame_body(SftpPacketWriter(kFxpAttrs).u32(8).attributes({}).finish()));
  EXPECT_EQ(std::get<SftpAttrsReply>(none.body).attrs, SftpAttributes{});

  // After the id and the count of 2, each entry is a name, a long name and its attributes. The
  // first name holds 0xff and a newline, so names have to pass through as raw bytes, with no text
  // decoding.
  SftpReplyView names = decode_reply(frame_body(SftpPacketWriter(kFxpName)
                                                    .u32(9)
                                                    .u32(2)
                                                    .string("a\xff\n")
                                                    .string("-rw-r--r-- a")
                                                    .attributes(full)
                                                    .string("b")
                                                    .string("")
                                                    .attributes({})
                                                    .finish()));
  const auto& entries = std::get<SftpNameReply>(names.body).names;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (SftpName{"a\xff\n", "-rw-r--r-- a", full}));
  EXPECT_EQ(entries[1], (SftpName{"b", "", {}}));

  SftpReplyView handle = decode_reply(frame_body(SftpPacketWriter(kFxpHandle).u32(10).string("\x01\x02").finish()));
  EXPECT_EQ(std::get<SftpHandleReply>(handle.body).handle, "\x01\x02");

  Bytes limits_frame =
      frame_body(SftpPacketWriter(kFxpExtendedReply).u32(11).u64(262144).u64(261120).u64(261120).u64(0).finish());
  // An extended reply carries no hint of its layout, so decoding stops at raw data, and the caller
  // that knows what it asked for parses it with decode_server_limits().
  SftpReplyView extended = decode_reply(limits_frame);
  EXPECT_EQ(extended.id, 11u);
  EXPECT_EQ(decode_server_limits(std::get<SftpExtendedReply>(extended.body).data),
            (SftpServerLimits{262144, 261120, 261120, 0}));
}

TEST(SftpReplyDecoding, RefusesMalformedReplies) {
  struct Case {
    const char* name;
    Bytes frame;
    std::string description;
  };
  const std::string truncated = "Unexpected behavior: réponse SFTP mal formée : données tronquées";
  // An empty description means that any SftpError will do. The two impossible counts have a text
  // of their own because they are refused as counts: 100000000 names cannot fit in a frame that
  // ends right after the number, so nothing should be allocated for them.
  std::vector<Case> cases = {
      {"type alone", {kFxpStatus}, truncated},
      {"id cut short", {kFxpHandle, 0, 0}, truncated},
      {"status code cut short", {kFxpStatus, 0, 0, 0, 1, 0, 0}, truncated},
      {"string longer than the frame", frame_body(SftpPacketWriter(kFxpHandle).u32(1).u32(10).u8('a').finish()),
       truncated},
      {"data length past the end", frame_body(SftpPacketWriter(kFxpData).u32(1).u32(0xffffffff).finish()), truncated},
      {"attrs flags only, size missing", frame_body(SftpPacketWriter(kFxpAttrs).u32(1).u32(kAttrSize).u32(0).finish()),
       truncated},
      {"unknown attribute flag", frame_body(SftpPacketWriter(kFxpAttrs).u32(1).u32(0x40).finish()),
       "Unexpected behavior: réponse SFTP mal formée : attributs inconnus (0x00000040)"},
      {"name count beyond the frame", frame_body(SftpPacketWriter(kFxpName).u32(1).u32(100000000).finish()),
       "Unexpected behavior: réponse SFTP mal formée : nombre de noms impossible"},
      {"name entry cut short",
       frame_body(SftpPacketWriter(kFxpName).u32(1).u32(1).string("a").string("b").u32(kAttrSize).u32(0).finish()),
       truncated},
      {"extended count beyond the frame",
       frame_body(SftpPacketWriter(kFxpAttrs).u32(1).u32(kAttrExtended).u32(4000000).finish()),
       "Unexpected behavior: réponse SFTP mal formée : nombre d'attributs étendus impossible"},
      {"version cut inside an extension",
       frame_body(SftpPacketWriter(kFxpVersion).u32(3).string("limits@openssh.com").finish()), truncated},
      {"short limits reply", frame_body(SftpPacketWriter(kFxpExtendedReply).u32(1).u64(1).finish()), ""},
      {"request type from a server", frame_body(SftpPacketWriter(kFxpOpen).u32(1).string("x").finish()),
       "Unexpected packet"},
      {"unknown type", {250, 0, 0, 0, 1}, "Unexpected packet"},
  };
  for (const Case& c : cases) {
    try {
      // The frames other than the short limits reply must already throw here. That one decodes as
      // an extended reply and fails in the next call, with 8 bytes where four 64-bit figures are
      // needed.
      SftpReplyView view = decode_reply(c.frame);
      // The limits body is parsed on its own, like the session does.
      decode_server_limits(std::get<SftpExtendedReply>(view.body).data);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const SftpError& error) {
      if (!c.description.empty()) {
        EXPECT_EQ(error.description(), c.description) << c.name;
      }
    } catch (const std::bad_variant_access&) {
      // std::get throws this when a frame was decoded without error into something other than an
      // extended reply, which means the malformed input was accepted.
      ADD_FAILURE() << c.name << ": parsed as another kind";
    }
  }
}

TEST(SftpReplyDecoding, FindsTheRequestIdOfAnyFrame) {
  // The id is the four big-endian bytes after the type: 0x00000102 is 258. An unknown type such as
  // 250 still yields its id, so that the request waiting for it can be failed. With three id bytes
  // there is none, and in a VERSION frame those bytes are the version number, not an id.
  EXPECT_EQ(frame_request_id(Bytes{kFxpAttrs, 0, 0, 1, 2, 0xff}), 258u);
  EXPECT_EQ(frame_request_id(Bytes{250, 0, 0, 0, 9}), 9u);
  EXPECT_EQ(frame_request_id(Bytes{kFxpAttrs, 0, 0, 1}), std::nullopt);
  EXPECT_EQ(frame_request_id(Bytes{kFxpVersion, 0, 0, 0, 3}), std::nullopt);
}

TEST(SftpPacketWriter, WritesLengthTypeAndBigEndianFields) {
  // The prefix counts what follows it and not itself: type 1, id 4, string 4 + 2, offset 8 and
  // length 4 make 23, in a packet of 27 bytes. The final 32768 is 0x00008000.
  Bytes packet = SftpPacketWriter(kFxpRead).u32(0x01020304).string("hd").u64(0x1122334455667788ULL).u32(32768).finish();
  Bytes expected = {0,    0,    0,    23,   kFxpRead, 1,    2,    3,    4,    0,    0,    0,   2, 'h',
                    'd',  0x11, 0x22, 0x33, 0x44,     0x55, 0x66, 0x77, 0x88, 0,    0,    0x80, 0};
  EXPECT_EQ(packet, expected);
}

}  // namespace
}  // namespace velmar::ssh::sftp
