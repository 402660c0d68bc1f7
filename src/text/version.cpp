/*
 * Reads dotted version texts as numbers and compares them position by position, so that 1.10 is
 * newer than 1.9, which a comparison of characters would get wrong.
 */
#include "text/version.hpp"

#include "text/unicode_space.hpp"

#include <algorithm>
#include <limits>

namespace velmar::text {
namespace {

// One bad character makes the whole piece 0, not just its tail: "3-beta" gives 0, " +3 " gives 3.
std::uint32_t piece_number(std::string_view piece) {
  piece = trim_unicode_space(piece);
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so the 64-bit value stays below about 43 billion and cannot wrap,
    // however long the piece.
    if (value > std::numeric_limits<std::uint32_t>::max()) return 0;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::vector<std::uint32_t> parse_version(std::string_view text) {
  std::vector<std::uint32_t> numbers;
  while (true) {
    auto point = text.find('.');
    // Without a further point, `point` is npos and substr takes all that is left. "1..2" gives 1,
    // 0, 2, and an empty text a single 0.
    numbers.push_back(piece_number(text.substr(0, point)));
    if (point == std::string_view::npos) break;
    text.remove_prefix(point + 1);
  }
  return numbers;
}

bool version_newer(const std::vector<std::uint32_t>& candidate, const std::vector<std::uint32_t>& installed) {
  const auto length = std::max(candidate.size(), installed.size());
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint32_t a = i < candidate.size() ? candidate[i] : 0;
    const std::uint32_t b = i < installed.size() ? installed[i] : 0;
    // The first difference decides, whatever follows; 1.2 against 1.2.0 finds none and is not
    // newer.
    if (a != b) return a > b;
  }
  return false;
}

}  // namespace velmar::text
