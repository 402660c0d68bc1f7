#pragma once
// Listing order of the local pane: folders first, then names by unsigned
// bytes (a name before any longer name it begins), stable.
// Stands in for app/listing_order.hpp's sort_entries_dirs_first until that exists.
#include "text/entry_records.hpp"

#include <algorithm>
#include <vector>

namespace velmar::local {

inline void sort_listing_dirs_first(std::vector<text::EntryInfo>& entries) {
  if (entries.size() < 2) return;
  // std::string's ordering compares bytes as unsigned char.
  std::stable_sort(entries.begin(), entries.end(), [](const text::EntryInfo& a, const text::EntryInfo& b) {
    if (a.is_dir != b.is_dir) return a.is_dir;
    return a.name < b.name;
  });
}

}  // namespace velmar::local
