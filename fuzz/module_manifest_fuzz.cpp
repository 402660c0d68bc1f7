// manifest.json, any UTF-8 text: the strict reader answers a manifest or a located fault, never crashes, and what it
// accepts is JSON a general parser reads to the same id and name.
#include "runtime/manifest_read.hpp"
#include "text/text_codec.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The reader is handed text already checked as UTF-8 (the listing reads it so).
  if (velmar::text::to_utf8_lossy(text) != text) return 0;
  velmar::RawManifest manifest;
  try {
    manifest = velmar::read_raw_manifest(text);
  } catch (const velmar::JsonReadError& error) {
    if (std::string_view(error.what()).find(" at line ") == std::string_view::npos) std::abort();
    return 0;
  }
  velmar::Json value = velmar::Json::parse(text, nullptr, false);
  if (value.is_discarded()) std::abort();
  const velmar::Json& id = value.is_object() ? value["id"] : value[0];
  const velmar::Json& name = value.is_object() ? value["name"] : value[1];
  if (!id.is_string() || id.get<std::string>() != manifest.id) std::abort();
  if (!name.is_string() || name.get<std::string>() != manifest.name) std::abort();
  return 0;
}
