/*
 * Turns SFTP requests into bytes and received frames into typed replies, with integers big-endian
 * and strings length-prefixed. Outgoing packets are built field by field in SftpPacketWriter, or
 * laid out in the preallocated buffer of SftpWritePacket for WRITE. Incoming data passes
 * checked_length() for its size prefix, then decode_reply(), which takes the frame without that
 * prefix; frame_request_id() reads just the id from the same form. Parsing goes through Reader,
 * which throws on truncated input, so the decoders need no length checks for single fields.
 */
#include "ssh/sftp/sftp_packet.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace velmar::ssh::sftp {

namespace {

constexpr std::uint32_t kKnownAttrFlags = kAttrSize | kAttrUidGid | kAttrPermissions | kAttrAcModTime | kAttrExtended;

[[noreturn]] void malformed(std::string_view what) {
  throw SftpError::unexpected_behavior(fmt::format("réponse SFTP mal formée : {}", what));
}

// Reads fields front to back; every read checks what is left first.
class Reader {
 public:
  // Only a view is kept: the spans returned by bytes() and remainder() point into the caller's
  // buffer and are valid no longer than it is.
  explicit Reader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

  std::size_t left() const { return rest_.size(); }

  std::uint8_t u8() {
    need(1);
    std::uint8_t value = rest_[0];
    rest_ = rest_.subspan(1);
    return value;
  }
  std::uint32_t u32() {
    need(4);
    // Each byte is widened before the shift; a plain uint8_t would promote to signed int, and a
    // top byte of 0x80 or more would reach the sign bit.
    std::uint32_t value = (std::uint32_t{rest_[0]} << 24) | (std::uint32_t{rest_[1]} << 16) |
                          (std::uint32_t{rest_[2]} << 8) | std::uint32_t{rest_[3]};
    rest_ = rest_.subspan(4);
    return value;
  }
  std::uint64_t u64() {
    // Read in its own statement because the operands of | have no fixed evaluation order, and two
    // u32() calls in one expression could swap the halves.
    std::uint64_t high = u32();
    return (high << 32) | u32();
  }
  std::span<const std::uint8_t> bytes() {
    std::uint32_t length = u32();
    // The length comes from the server, so it is checked against what is left before the span is
    // cut: a prefix of 10 with 6 bytes remaining throws.
    need(length);
    std::span<const std::uint8_t> value = rest_.first(length);
    rest_ = rest_.subspan(length);
    return value;
  }
  std::string string() {
    std::span<const std::uint8_t> value = bytes();
    return std::string(reinterpret_cast<const char*>(value.data()), value.size());
  }
  std::span<const std::uint8_t> remainder() {
    std::span<const std::uint8_t> value = rest_;
    rest_ = {};
    return value;
  }

 private:
  void need(std::size_t count) const {
    if (rest_.size() < count) malformed("données tronquées");
  }

  std::span<const std::uint8_t> rest_;
};

// Fields carry no tags of their own; the flag word alone says which follow, so these reads must
// keep the wire order. A field whose flag is clear stays empty, which differs from a value of
// zero.
SftpAttributes read_attributes(Reader& reader) {
  SftpAttributes attrs;
  std::uint32_t flags = reader.u32();
  // Fields of unknown flags have unknown sizes: nothing after them can be read.
  if ((flags & ~kKnownAttrFlags) != 0) malformed(fmt::format("attributs inconnus (0x{:08x})", flags));
  if (flags & kAttrSize) attrs.size = reader.u64();
  if (flags & kAttrUidGid) {
    std::uint32_t uid = reader.u32();
    attrs.owner = SftpOwnerIds{uid, reader.u32()};
  }
  if (flags & kAttrPermissions) attrs.permissions = reader.u32();
  if (flags & kAttrAcModTime) {
    std::uint32_t atime = reader.u32();
    attrs.times = SftpTimes{atime, reader.u32()};
  }
  if (flags & kAttrExtended) {
    std::uint32_t count = reader.u32();
    // Each pair takes at least 8 bytes: a count beyond that is a lie, not a reason to allocate.
    if (count > reader.left() / 8) malformed("nombre d'attributs étendus impossible");
    attrs.extended.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      // Read before the call below, since function arguments may be evaluated in either order and
      // type and data could trade places.
      std::string type = reader.string();
      attrs.extended.emplace_back(std::move(type), reader.string());
    }
  }
  return attrs;
}

SftpNameReply read_names(Reader& reader) {
  SftpNameReply reply;
  std::uint32_t count = reader.u32();
  // Each entry takes at least 12 bytes (two empty strings and a flag word).
  if (count > reader.left() / 12) malformed("nombre de noms impossible");
  // The bound above ties this allocation to the bytes received: with 30 left, at most 2 names
  // pass. It is only a minimum, so longer entries can still run out of data in the loop and throw.
  reply.names.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    SftpName name;
    name.filename = reader.string();
    name.longname = reader.string();
    name.attrs = read_attributes(reader);
    reply.names.push_back(std::move(name));
  }
  return reply;
}

}  // namespace

// Starts with four placeholder bytes for the length, which finish() fills in once the size is
// known, followed by the type. body_hint only reserves capacity; a body that outgrows it still
// works.
SftpPacketWriter::SftpPacketWriter(std::uint8_t type, std::size_t body_hint) {
  bytes_.reserve(5 + body_hint);
  bytes_.resize(4);
  bytes_.push_back(type);
}

SftpPacketWriter& SftpPacketWriter::u8(std::uint8_t value) {
  bytes_.push_back(value);
  return *this;
}

// Most significant byte first: 258 is appended as 00 00 01 02.
SftpPacketWriter& SftpPacketWriter::u32(std::uint32_t value) {
  std::uint8_t raw[4] = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                         static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  bytes_.insert(bytes_.end(), raw, raw + 4);
  return *this;
}

SftpPacketWriter& SftpPacketWriter::u64(std::uint64_t value) {
  u32(static_cast<std::uint32_t>(value >> 32));
  return u32(static_cast<std::uint32_t>(value));
}

SftpPacketWriter& SftpPacketWriter::string(std::string_view bytes) {
  return string(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

SftpPacketWriter& SftpPacketWriter::string(std::span<const std::uint8_t> bytes) {
  // Checked before anything is appended, since the cast below would cut a larger size down to 32
  // bits and the prefix would no longer match the data.
  if (bytes.size() > UINT32_MAX) throw SftpError::limit_exceeded("champ de plus de 4 Gio");
  u32(static_cast<std::uint32_t>(bytes.size()));
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

// The flag word precedes the fields, so it is gathered first. Each condition here must match its
// twin below, in the same order as read_attributes(), or the receiver would take one field for
// another. An empty extended list sends neither flag nor count.
SftpPacketWriter& SftpPacketWriter::attributes(const SftpAttributes& attrs) {
  std::uint32_t flags = 0;
  if (attrs.size) flags |= kAttrSize;
  if (attrs.owner) flags |= kAttrUidGid;
  if (attrs.permissions) flags |= kAttrPermissions;
  if (attrs.times) flags |= kAttrAcModTime;
  if (!attrs.extended.empty()) flags |= kAttrExtended;
  u32(flags);
  if (attrs.size) u64(*attrs.size);
  if (attrs.owner) u32(attrs.owner->uid).u32(attrs.owner->gid);
  if (attrs.permissions) u32(*attrs.permissions);
  if (attrs.times) u32(attrs.times->atime).u32(attrs.times->mtime);
  if (!attrs.extended.empty()) {
    u32(static_cast<std::uint32_t>(attrs.extended.size()));
    for (const auto& [type, data] : attrs.extended) string(type).string(data);
  }
  return *this;
}

// The length leaves out its own four bytes: a type and one u32 make 9 bytes in the buffer and a
// prefix of 5. The buffer is moved out, so the writer is spent afterwards.
std::vector<std::uint8_t> SftpPacketWriter::finish() {
  std::size_t length = bytes_.size() - 4;
  if (length > UINT32_MAX) throw SftpError::limit_exceeded("paquet de plus de 4 Gio");
  bytes_[0] = static_cast<std::uint8_t>(length >> 24);
  bytes_[1] = static_cast<std::uint8_t>(length >> 16);
  bytes_[2] = static_cast<std::uint8_t>(length >> 8);
  bytes_[3] = static_cast<std::uint8_t>(length);
  return std::move(bytes_);
}

namespace {

// Length prefix, type, id, handle length, then after the handle the offset and the data length.
constexpr std::size_t kWriteFieldsBeforeHandle = 4 + 1 + 4 + 4;
constexpr std::size_t kWriteFieldsAfterHandle = 8 + 4;

void put_u32(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 24);
  at[1] = static_cast<std::uint8_t>(value >> 16);
  at[2] = static_cast<std::uint8_t>(value >> 8);
  at[3] = static_cast<std::uint8_t>(value);
}

}  // namespace

// The storage is left uninitialised, sparing a pass over a large buffer. The header size is fixed
// here from the handle length: a 4-byte handle gives 13 + 4 + 12 = 29 bytes before the data.
SftpWritePacket::SftpWritePacket(std::size_t handle_length, std::size_t capacity)
    : storage_(std::make_unique_for_overwrite<std::uint8_t[]>(kWriteFieldsBeforeHandle + handle_length +
                                                              kWriteFieldsAfterHandle + capacity)),
      header_(kWriteFieldsBeforeHandle + handle_length + kWriteFieldsAfterHandle),
      capacity_(capacity) {}

// Writes the header only and leaves the data bytes after it untouched. The handle must have
// exactly the length given at construction, because header_ decides where the data begins; the
// data may be shorter than the capacity.
void SftpWritePacket::frame(std::string_view handle, std::uint64_t offset, std::size_t length) {
  if (header_ != kWriteFieldsBeforeHandle + handle.size() + kWriteFieldsAfterHandle || length > capacity_) {
    throw SftpError::limit_exceeded("paquet WRITE trop petit pour cette requête");
  }
  std::uint8_t* at = storage_.get();
  // The prefix does not count itself: with a 29-byte header and 100 bytes of data it is 125.
  put_u32(at, static_cast<std::uint32_t>(header_ + length - 4));
  at[4] = kFxpWrite;
  // The request id field, bytes 5 to 8, is set to zero here, replacing any id from an earlier use.
  put_u32(at + 5, 0);
  put_u32(at + 9, static_cast<std::uint32_t>(handle.size()));
  std::copy(handle.begin(), handle.end(), at + kWriteFieldsBeforeHandle);
  at += kWriteFieldsBeforeHandle + handle.size();
  put_u32(at, static_cast<std::uint32_t>(offset >> 32));
  put_u32(at + 4, static_cast<std::uint32_t>(offset));
  put_u32(at + 8, static_cast<std::uint32_t>(length));
  length_ = length;
}

// Reads four bytes at prefix, which the caller must have in full. Zero is refused because a frame
// needs at least its type byte; a length equal to max_ still passes.
std::size_t SftpFrameDecoder::checked_length(const std::uint8_t* prefix) const {
  std::uint32_t length = (std::uint32_t{prefix[0]} << 24) | (std::uint32_t{prefix[1]} << 16) |
                         (std::uint32_t{prefix[2]} << 8) | std::uint32_t{prefix[3]};
  if (length == 0) throw SftpError::unexpected_behavior("paquet SFTP vide reçu");
  if (length > max_) {
    throw SftpError::limit_exceeded(fmt::format("paquet SFTP de {} octets reçu, au plus {} acceptés", length, max_));
  }
  return length;
}

SftpReplyView decode_reply(std::span<const std::uint8_t> frame) {
  Reader reader(frame);
  std::uint8_t type = reader.u8();
  SftpReplyView view;
  // VERSION carries no request id, so it is handled before the id is read, and its extension pairs
  // run to the end of the frame.
  if (type == kFxpVersion) {
    SftpVersionReply version;
    version.version = reader.u32();
    while (reader.left() > 0) {
      std::string name = reader.string();
      version.extensions.emplace_back(std::move(name), reader.string());
    }
    view.body = std::move(version);
    return view;
  }
  // The type is vetted before the id is read, so an unsupported one is reported as an unexpected
  // packet even when the frame is too short to hold an id.
  switch (type) {
    case kFxpStatus:
    case kFxpHandle:
    case kFxpData:
    case kFxpName:
    case kFxpAttrs:
    case kFxpExtendedReply:
      break;
    default:
      throw SftpError::unexpected_packet();
  }
  view.id = reader.u32();
  switch (type) {
    case kFxpStatus: {
      SftpStatusReply status;
      status.code = reader.u32();
      // Some old servers end the status after its code.
      if (reader.left() > 0) status.message = reader.string();
      if (reader.left() > 0) status.language = reader.string();
      view.body = std::move(status);
      break;
    }
    case kFxpHandle:
      view.body = SftpHandleReply{reader.string()};
      break;
    case kFxpData:
      // Reader hands the payload over as a span into frame, not a copy, so frame's bytes must stay
      // in place while that span is used.
      view.body = SftpDataReply{reader.bytes()};
      break;
    case kFxpName:
      view.body = read_names(reader);
      break;
    case kFxpAttrs:
      view.body = SftpAttrsReply{read_attributes(reader)};
      break;
    default:
      // Only EXTENDED_REPLY gets here, the first switch having rejected other types. Its layout
      // depends on the request, so the body stays raw for a decoder such as decode_fs_stats().
      view.body = SftpExtendedReply{reader.remainder()};
      break;
  }
  // Bytes left over after the expected fields are ignored.
  return view;
}

// Peeks at the id without decoding the body, so it can answer even where decode_reply() would
// throw. Five bytes are the type and the id: a non-VERSION type followed by 00 00 00 07 gives 7.
// The size test also guards the access to frame[0].
std::optional<std::uint32_t> frame_request_id(std::span<const std::uint8_t> frame) {
  if (frame.size() < 5 || frame[0] == kFxpVersion) return std::nullopt;
  return (std::uint32_t{frame[1]} << 24) | (std::uint32_t{frame[2]} << 16) | (std::uint32_t{frame[3]} << 8) |
         std::uint32_t{frame[4]};
}

// Takes the four figures in wire order; fewer than 32 bytes throw, extra ones are ignored.
SftpServerLimits decode_server_limits(std::span<const std::uint8_t> data) {
  Reader reader(data);
  SftpServerLimits limits;
  limits.max_packet_length = reader.u64();
  limits.max_read_length = reader.u64();
  limits.max_write_length = reader.u64();
  limits.max_open_handles = reader.u64();
  return limits;
}

// The reads follow the wire order and must not be rearranged. Eleven 64-bit fields need 88 bytes;
// shorter data throws.
SftpFsStats decode_fs_stats(std::span<const std::uint8_t> data) {
  Reader reader(data);
  SftpFsStats stats;
  stats.block_size = reader.u64();
  stats.fragment_size = reader.u64();
  stats.blocks = reader.u64();
  stats.free_blocks = reader.u64();
  stats.available_blocks = reader.u64();
  stats.files = reader.u64();
  stats.free_files = reader.u64();
  stats.available_files = reader.u64();
  stats.fs_id = reader.u64();
  stats.flags = reader.u64();
  stats.max_name_length = reader.u64();
  return stats;
}

}  // namespace velmar::ssh::sftp
