#pragma once
// The attribute block of protocol version 3 and the records built on it.
// Names and paths hold the raw bytes the server sent; callers decode them.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmar::ssh::sftp {

inline constexpr std::uint32_t kAttrSize = 0x00000001;
inline constexpr std::uint32_t kAttrUidGid = 0x00000002;
inline constexpr std::uint32_t kAttrPermissions = 0x00000004;
inline constexpr std::uint32_t kAttrAcModTime = 0x00000008;
inline constexpr std::uint32_t kAttrExtended = 0x80000000;

inline constexpr std::uint32_t kModeTypeMask = 0170000;
inline constexpr std::uint32_t kModeTypeDirectory = 0040000;
inline constexpr std::uint32_t kModeTypeRegular = 0100000;
inline constexpr std::uint32_t kModeTypeLink = 0120000;

struct SftpOwnerIds {
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  bool operator==(const SftpOwnerIds&) const = default;
};

struct SftpTimes {
  std::uint32_t atime = 0;  // seconds since 1970 UTC
  std::uint32_t mtime = 0;
  bool operator==(const SftpTimes&) const = default;
};

// Each field is present only when its flag was (or is to be) sent.
struct SftpAttributes {
  std::optional<std::uint64_t> size;
  std::optional<SftpOwnerIds> owner;
  std::optional<std::uint32_t> permissions;  // with the file-type bits
  std::optional<SftpTimes> times;
  std::vector<std::pair<std::string, std::string>> extended;

  // The folder test of the listings: the whole type field, since sockets (0140000)
  // and block devices (0060000) share the folder's bit.
  bool is_dir() const { return permissions && (*permissions & kModeTypeMask) == kModeTypeDirectory; }
  bool operator==(const SftpAttributes&) const = default;
};

// One entry of a NAME reply.
struct SftpName {
  std::string filename;
  std::string longname;  // the server's long listing line; unused by the listings
  SftpAttributes attrs;
  bool operator==(const SftpName&) const = default;
};

// The answer of statvfs@openssh.com.
struct SftpFsStats {
  std::uint64_t block_size = 0;     // f_bsize
  std::uint64_t fragment_size = 0;  // f_frsize
  std::uint64_t blocks = 0;         // f_blocks, in fragments
  std::uint64_t free_blocks = 0;
  std::uint64_t available_blocks = 0;  // free for unprivileged users
  std::uint64_t files = 0;
  std::uint64_t free_files = 0;
  std::uint64_t available_files = 0;
  std::uint64_t fs_id = 0;
  std::uint64_t flags = 0;  // 0x1 read-only, 0x2 no set-uid
  std::uint64_t max_name_length = 0;
  bool operator==(const SftpFsStats&) const = default;
};

// What limits@openssh.com reports; 0 where the server sets no figure.
struct SftpServerLimits {
  std::uint64_t max_packet_length = 0;
  std::uint64_t max_read_length = 0;
  std::uint64_t max_write_length = 0;
  std::uint64_t max_open_handles = 0;
  bool operator==(const SftpServerLimits&) const = default;
};

}  // namespace velmar::ssh::sftp
