/*
 * Parses a version by cutting from the right: the build part, then the pre-release, then three
 * numbers between dots. Each helper checks its whole piece, and one bad piece makes the result
 * empty.
 */
#include "text/release_version.hpp"

#include <charconv>

namespace velmar::text {
namespace {

std::optional<std::uint64_t> read_number(std::string_view part) {
  // The largest 19-digit number fits in 64 bits, so from_chars cannot overflow and its result
  // needs no check.
  if (part.empty() || part.size() > 19 || part.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  std::uint64_t value = 0;
  std::from_chars(part.data(), part.data() + part.size(), value);
  return value;
}

bool is_identifier_text(std::string_view part) {
  if (part.empty()) return false;
  for (std::size_t start = 0;;) {
    std::size_t dot = part.find('.', start);
    std::string_view piece = part.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // An empty piece refuses "a..b", a leading dot and a trailing one.
    if (piece.empty() ||
        piece.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-") !=
            std::string_view::npos)
      return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

std::optional<ReleaseVersion> parse_release_version(std::string_view text) {
  // The build part goes first because it may hold a dash: in "1.2.3+a-b" that dash starts no
  // pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    if (!is_identifier_text(text.substr(plus + 1))) return std::nullopt;
    text = text.substr(0, plus);
  }
  std::optional<std::string> pre_release;
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    std::string_view pre = text.substr(dash + 1);
    if (!is_identifier_text(pre)) return std::nullopt;
    pre_release = std::string(pre);
    // Cut before the dots are sought, as a pre-release such as "rc.1" has its own.
    text = text.substr(0, dash);
  }
  auto first = text.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  auto second = text.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  auto major = read_number(text.substr(0, first));
  auto minor = read_number(text.substr(first + 1, second - first - 1));
  auto patch = read_number(text.substr(second + 1));
  if (!major || !minor || !patch) return std::nullopt;
  return ReleaseVersion{*major, *minor, *patch, std::move(pre_release)};
}

}  // namespace velmar::text
