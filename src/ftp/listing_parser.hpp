#pragma once
// Lines of a LIST reply as entries: the Unix long form, the DOS form and the
// fact form (as MLSD writes it), tried in that order.
#include "text/entry_records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::ftp {

// The kind of a line as the recursive removal needs it.
enum class ListingKind { file, folder, link };

struct ListingEntry {
  text::EntryInfo info;
  ListingKind kind = ListingKind::file;
};

// The entry of one line, or nothing when no form reads it or its name is not a plain name.
// `now` (seconds since 1970, UTC) dates the Unix lines that give no year. The line must be UTF-8.
std::optional<ListingEntry> listing_entry(std::string_view line, std::int64_t now);
std::optional<text::EntryInfo> entry_from_listing_line(std::string_view line, std::int64_t now);

// The entries of a whole LIST reply's data, in the order every listing is answered: folders first, then name
// bytes, the server's order kept among equals.
std::vector<text::EntryInfo> entries_from_listing(std::string_view data, std::int64_t now);

// The data of a listing as lines: split at each LF, then one CR cut, empty lines left out, each
// turned into UTF-8 with U+FFFD in place of every bad sequence.
std::vector<std::string> listing_lines(std::string_view data);

}  // namespace velmar::ftp
