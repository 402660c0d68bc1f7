#pragma once
// The wire format of SFTP version 3: building request packets, cutting the
// server's byte stream into frames, and bounds-checked parsing of every reply
// kind. Malformed input is an SftpError, never a read outside the frame.
#include "ssh/sftp/sftp_attributes.hpp"
#include "ssh/sftp/sftp_error.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velmar::ssh::sftp {

inline constexpr std::uint32_t kProtocolVersion = 3;

inline constexpr std::uint8_t kFxpInit = 1;
inline constexpr std::uint8_t kFxpVersion = 2;
inline constexpr std::uint8_t kFxpOpen = 3;
inline constexpr std::uint8_t kFxpClose = 4;
inline constexpr std::uint8_t kFxpRead = 5;
inline constexpr std::uint8_t kFxpWrite = 6;
inline constexpr std::uint8_t kFxpLstat = 7;
inline constexpr std::uint8_t kFxpFstat = 8;
inline constexpr std::uint8_t kFxpSetstat = 9;
inline constexpr std::uint8_t kFxpFsetstat = 10;
inline constexpr std::uint8_t kFxpOpendir = 11;
inline constexpr std::uint8_t kFxpReaddir = 12;
inline constexpr std::uint8_t kFxpRemove = 13;
inline constexpr std::uint8_t kFxpMkdir = 14;
inline constexpr std::uint8_t kFxpRmdir = 15;
inline constexpr std::uint8_t kFxpRealpath = 16;
inline constexpr std::uint8_t kFxpStat = 17;
inline constexpr std::uint8_t kFxpRename = 18;
inline constexpr std::uint8_t kFxpReadlink = 19;
inline constexpr std::uint8_t kFxpSymlink = 20;
inline constexpr std::uint8_t kFxpStatus = 101;
inline constexpr std::uint8_t kFxpHandle = 102;
inline constexpr std::uint8_t kFxpData = 103;
inline constexpr std::uint8_t kFxpName = 104;
inline constexpr std::uint8_t kFxpAttrs = 105;
inline constexpr std::uint8_t kFxpExtended = 200;
inline constexpr std::uint8_t kFxpExtendedReply = 201;

// Flags of OPEN.
inline constexpr std::uint32_t kOpenRead = 0x01;
inline constexpr std::uint32_t kOpenWrite = 0x02;
inline constexpr std::uint32_t kOpenAppend = 0x04;
inline constexpr std::uint32_t kOpenCreate = 0x08;
inline constexpr std::uint32_t kOpenTruncate = 0x10;
inline constexpr std::uint32_t kOpenExclusive = 0x20;

// Largest frame accepted from a server: well above any reply to our requests,
// low enough that a corrupt length cannot make us hold gigabytes.
inline constexpr std::size_t kMaxIncomingFrameLength = 4 * 1024 * 1024;

// Builds one packet: length prefix, type, then the fields in order.
class SftpPacketWriter {
 public:
  explicit SftpPacketWriter(std::uint8_t type, std::size_t body_hint = 64);

  SftpPacketWriter& u8(std::uint8_t value);
  SftpPacketWriter& u32(std::uint32_t value);
  SftpPacketWriter& u64(std::uint64_t value);
  SftpPacketWriter& string(std::string_view bytes);
  SftpPacketWriter& string(std::span<const std::uint8_t> bytes);
  SftpPacketWriter& attributes(const SftpAttributes& attrs);

  // The finished packet, its length prefix filled in.
  std::vector<std::uint8_t> finish();  // leaves the writer empty

 private:
  std::vector<std::uint8_t> bytes_;
};

// Offset of the request id in a packet built by SftpPacketWriter.
inline constexpr std::size_t kRequestIdOffset = 5;

// One WRITE packet for a handle of a given length, its data filled in place
// (read straight from a file, say) so that nothing copies it on the way to the
// transport. Allocated once without zero fill and reused request after request.
class SftpWritePacket {
 public:
  SftpWritePacket(std::size_t handle_length, std::size_t capacity);

  std::size_t capacity() const { return capacity_; }
  // Where the data goes: capacity() bytes.
  std::span<std::uint8_t> data() { return {storage_.get() + header_, capacity_}; }
  // Writes the fields before the data, for `length` bytes (at most capacity()) at `offset`;
  // the request id is left to the router.
  void frame(std::string_view handle, std::uint64_t offset, std::size_t length);
  // The packet as last framed, length prefix included.
  std::span<std::uint8_t> bytes() { return {storage_.get(), header_ + length_}; }

 private:
  std::unique_ptr<std::uint8_t[]> storage_;
  std::size_t header_;
  std::size_t capacity_;
  std::size_t length_ = 0;
};

// Cuts a byte stream into frames, each handed over without its length prefix.
// A frame that lies whole inside the bytes fed is handed over in place;
// only a frame split across feeds is gathered in a buffer.
class SftpFrameDecoder {
 public:
  explicit SftpFrameDecoder(std::size_t max_frame_length = kMaxIncomingFrameLength) : max_(max_frame_length) {}

  // Throws SftpError for an empty or over-long frame; the stream is then lost.
  template <class OnFrame>
  void feed(std::span<const std::uint8_t> bytes, OnFrame&& on_frame);

  // True when no partial frame is waiting for more bytes.
  bool idle() const { return partial_.empty(); }

 private:
  std::size_t checked_length(const std::uint8_t* prefix) const;

  std::size_t max_;
  std::vector<std::uint8_t> partial_;  // the frame begun so far, with its prefix
  std::size_t wanted_ = 0;             // its full size with the prefix, once known
};

struct SftpVersionReply {
  std::uint32_t version = 0;
  std::vector<std::pair<std::string, std::string>> extensions;  // name, version text
};
struct SftpStatusReply {
  std::uint32_t code = 0;
  std::string message;
  std::string language;
};
struct SftpHandleReply {
  std::string handle;
};
// Points into the frame it was parsed from.
struct SftpDataReply {
  std::span<const std::uint8_t> data;
};
struct SftpNameReply {
  std::vector<SftpName> names;
};
struct SftpAttrsReply {
  SftpAttributes attrs;
};
// The reply's bytes after the request id; points into the frame.
struct SftpExtendedReply {
  std::span<const std::uint8_t> data;
};

struct SftpReplyView {
  std::uint32_t id = 0;  // VERSION carries none: 0
  std::variant<SftpVersionReply, SftpStatusReply, SftpHandleReply, SftpDataReply, SftpNameReply, SftpAttrsReply,
               SftpExtendedReply>
      body;
};

// Parses one frame from the server. Throws SftpError: "Unexpected packet" for a
// type a server does not send, "Unexpected behavior: …" for a malformed body.
// Bytes after the last field are ignored (later protocol versions add some).
SftpReplyView decode_reply(std::span<const std::uint8_t> frame);

// The request id of a reply frame that has one, read without parsing the rest.
std::optional<std::uint32_t> frame_request_id(std::span<const std::uint8_t> frame);

// The bodies of the extended replies used here.
SftpServerLimits decode_server_limits(std::span<const std::uint8_t> data);
SftpFsStats decode_fs_stats(std::span<const std::uint8_t> data);

// ---- implementation of the template ----

template <class OnFrame>
void SftpFrameDecoder::feed(std::span<const std::uint8_t> bytes, OnFrame&& on_frame) {
  while (!bytes.empty()) {
    if (partial_.empty() && bytes.size() >= 4) {
      std::size_t length = checked_length(bytes.data());
      if (bytes.size() - 4 >= length) {
        on_frame(bytes.subspan(4, length));
        bytes = bytes.subspan(4 + length);
        continue;
      }
      partial_.reserve(4 + length);
      wanted_ = 4 + length;
      partial_.assign(bytes.begin(), bytes.end());
      return;
    }
    // Gathering a split frame: first its prefix, then its body.
    if (partial_.size() < 4) {
      std::size_t take = std::min<std::size_t>(4 - partial_.size(), bytes.size());
      partial_.insert(partial_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
      bytes = bytes.subspan(take);
      if (partial_.size() < 4) return;
      std::size_t length = checked_length(partial_.data());
      wanted_ = 4 + length;
      partial_.reserve(wanted_);
    }
    std::size_t take = std::min(wanted_ - partial_.size(), bytes.size());
    partial_.insert(partial_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    bytes = bytes.subspan(take);
    if (partial_.size() < wanted_) return;
    // Leave the decoder clean before the handler runs, even if it throws.
    std::vector<std::uint8_t> frame;
    frame.swap(partial_);
    wanted_ = 0;
    on_frame(std::span<const std::uint8_t>(frame).subspan(4));
    if (partial_.capacity() == 0) {
      frame.clear();
      partial_.swap(frame);  // keep the buffer for the next split frame
    }
  }
}

}  // namespace velmar::ssh::sftp
