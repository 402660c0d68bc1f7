#pragma once
// The unit every transfer reads and writes.
#include <cstddef>
#include <cstdint>

namespace velmar::transfer {

// 1 MiB.
inline constexpr std::size_t kChunkSize = 1024 * 1024;

// SFTP channels of one connection a bulk transfer spreads over (each has its
// own window and its own sftp-server). OpenSSH allows 10 sessions per connection
// by default: this leaves room for terminals and commands.
inline constexpr std::size_t kBulkChannels = 4;
// Below this many bytes left, opening more channels costs more round trips than it saves.
inline constexpr std::uint64_t kBulkThreshold = 8 * kChunkSize;

}  // namespace velmar::transfer
