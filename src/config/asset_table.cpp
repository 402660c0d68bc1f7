/*
 * Finds embedded assets by exact key and decompresses them on request. The index is built from the
 * generated table at the first lookup and reused after that; unpacked bytes are not kept, so each
 * call decompresses again.
 */
#include "config/asset_table.hpp"

#include <brotli/decode.h>

#include <unordered_map>

namespace velmar::config {

const AssetEntry* find_asset(std::string_view key) {
  static const auto index = [] {
    std::unordered_map<std::string_view, const AssetEntry*> map;
    // emplace keeps the first entry of a repeated key. The map holds pointers into the table, not
    // copies.
    for (const auto& entry : asset_entries()) map.emplace(entry.key, &entry);
    return map;
  }();
  auto found = index.find(key);
  return found == index.end() ? nullptr : found->second;
}

std::optional<std::string> unpack_asset(const AssetEntry& entry) {
  std::string raw(entry.raw_size, '\0');
  size_t size = raw.size();
  auto blob = asset_blob();
  if (entry.offset + entry.packed_size > blob.size()) return std::nullopt;
  auto result = BrotliDecoderDecompress(entry.packed_size, reinterpret_cast<const uint8_t*>(blob.data() + entry.offset),
                                        &size, reinterpret_cast<uint8_t*>(raw.data()));
  // size goes in as the room available and comes back as the bytes produced, so a stream that
  // unpacks short of raw_size is refused too.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != entry.raw_size) return std::nullopt;
  return raw;
}

}  // namespace velmar::config
