// A LIST reply's data: every entry has a plain name that the page reads back as the name's own bytes, a mode of
// nine bits at most and a time not before 1970; the answer is sorted folders first; the data read in two pieces cut
// anywhere gives the same entries as the whole.
#include "ftp/listing_parser.hpp"
#include "text/entry_records.hpp"
#include "text/text_codec.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  std::int64_t now = 0;
  std::memcpy(&now, data, sizeof now);
  now %= 8'000'000'000;  // some time between 1716 and 2223
  std::uint16_t cut = 0;
  std::memcpy(&cut, data + 8, sizeof cut);
  std::string_view listing(reinterpret_cast<const char*>(data) + 10, size - 10);

  const auto raw = velmar::ftp::listing_entries(listing, now);
  for (const auto& entry : raw) {
    if (velmar::text::encode_text(entry.info.name) != entry.name_bytes) std::abort();
  }
  velmar::ftp::ListingReader reader(now);
  const std::size_t at = cut % (listing.size() + 1);
  reader.add(listing.substr(0, at));
  reader.add(listing.substr(at));
  const auto pieces = reader.finish();
  if (pieces.size() != raw.size()) std::abort();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (pieces[i].name_bytes != raw[i].name_bytes || pieces[i].info.name != raw[i].info.name) std::abort();
  }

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
