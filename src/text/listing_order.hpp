#pragma once
// The fixed order of the lists the back end hands to the page: folder
// listings, git branches, modules and profiles. Every sort is stable and works
// in place, moving records, never copying their texts.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <ranges>
#include <string_view>
#include <utility>

namespace velmar::text {

// Unsigned byte order; a prefix comes before the longer text.
inline bool bytes_less(std::string_view a, std::string_view b) {
  std::size_t common = std::min(a.size(), b.size());
  if (common > 0) {
    int order = std::memcmp(a.data(), b.data(), common);
    if (order != 0) return order < 0;
  }
  return a.size() < b.size();
}

// Both texts lower-cased by the full Unicode mapping (final sigma included),
// then compared as UTF-8 bytes. Allocates two lower-cased copies per call.
bool name_less_ignoring_case(std::string_view a, std::string_view b);
// The full Unicode lower-case mapping in the root locale (final sigma included).
std::string lower_case(std::string_view text);

namespace detail {

// Short lists go through insertion sort; both paths give the same order.
inline constexpr std::ptrdiff_t kInsertionSortLimit = 20;

template <std::random_access_iterator It, class Less>
void insertion_sort(It first, It last, Less less) {
  for (It current = first + (first == last ? 0 : 1); current < last; ++current) {
    if (!less(*current, *(current - 1))) continue;
    auto moving = std::move(*current);
    It hole = current;
    do {
      *hole = std::move(*(hole - 1));
      --hole;
    } while (hole != first && less(moving, *(hole - 1)));
    *hole = std::move(moving);
  }
}

template <std::ranges::random_access_range Range, class Less>
void stable_sort_records(Range& records, Less less) {
  auto first = std::ranges::begin(records);
  auto last = std::ranges::end(records);
  auto count = last - first;
  if (count < 2) return;
  if (count <= kInsertionSortLimit) {
    insertion_sort(first, last, less);
  } else {
    std::stable_sort(first, last, less);
  }
}

}  // namespace detail

// Folders first, then files; each group by name bytes (case-sensitive).
template <std::ranges::random_access_range Range>
void sort_entries_dirs_first(Range& entries) {
  detail::stable_sort_records(entries, [](const auto& a, const auto& b) {
    if (a.is_dir != b.is_dir) return static_cast<bool>(a.is_dir);
    return bytes_less(a.name, b.name);
  });
}

// Local branches before remote ones; git's own order within each group.
template <std::ranges::random_access_range Range>
void sort_git_branches(Range& branches) {
  detail::stable_sort_records(branches, [](const auto& a, const auto& b) { return !a.remote && b.remote; });
}

template <std::ranges::random_access_range Range>
void sort_modules_by_name(Range& modules) {
  detail::stable_sort_records(modules,
                              [](const auto& a, const auto& b) { return name_less_ignoring_case(a.name, b.name); });
}

template <std::ranges::random_access_range Range>
void sort_profiles_by_name(Range& profiles) {
  detail::stable_sort_records(profiles,
                              [](const auto& a, const auto& b) { return name_less_ignoring_case(a.name, b.name); });
}

}  // namespace velmar::text
