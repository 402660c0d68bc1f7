#pragma once
// The built interface, compiled in as Brotli streams (generated at build time).
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmar::config {

struct AssetEntry {
  std::string_view key;  // "/index.html", "/main-XXXX.js", ...
  std::size_t offset;    // into asset_blob()
  std::size_t packed_size;
  std::size_t raw_size;
};

std::span<const AssetEntry> asset_entries();
std::string_view asset_blob();
// "'sha256-…'" sources, one per script file of the table.
std::span<const std::string_view> script_digests();

const AssetEntry* find_asset(std::string_view key);
// The decompressed bytes; nullopt when the stream is corrupt.
std::optional<std::string> unpack_asset(const AssetEntry& entry);

}  // namespace velmar::config
