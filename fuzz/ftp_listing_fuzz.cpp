// A LIST reply's data: every entry has a plain name, a mode of nine bits at most and a time not before 1970; the
// answer is sorted folders first.
#include "ftp/listing_parser.hpp"
#include "text/entry_records.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  std::int64_t now = 0;
  std::memcpy(&now, data, sizeof now);
  now %= 8'000'000'000;  // some time between 1716 and 2223
  std::string_view listing(reinterpret_cast<const char*>(data) + 8, size - 8);
  auto entries = velmar::ftp::entries_from_listing(listing, now);
  bool files_started = false;
  for (const auto& entry : entries) {
    if (!velmar::text::is_plain_entry_name(entry.name)) std::abort();
    if (!entry.mode || *entry.mode > 0777 || !entry.mtime || *entry.mtime < 0) std::abort();
    if (entry.owner || entry.group) std::abort();
    if (!entry.is_dir) files_started = true;
    if (entry.is_dir && files_started) std::abort();
  }
  (void)velmar::text::entry_list_json(entries);
  return 0;
}
