/*
 * Turns the raw first bytes of a server into one short displayable line. `clean_banner` decodes
 * them, cuts at the first line feed and copies the displayable characters into a new string.
 * `trim_white_space` then narrows a view of that string without copying, so the result is copied
 * out before the string goes away.
 */
#include "ssh/banner_text.hpp"

#include "text/text_codec.hpp"

#include <array>

namespace velmar::ssh {
namespace {

constexpr std::size_t kMaxBannerCharacters = 120;

// The UTF-8 forms of the Unicode White_Space characters.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t", "\n", "\v", "\f", "\r", " ", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
    "\xE2\x81\x9F", "\xE3\x80\x80"};

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  // Passes repeat until one removes nothing, because a later table entry can uncover an earlier
  // one: for "\v\tX" the first pass strips the vertical tab, the second the tab.
  for (bool trimmed = true; trimmed && !text.empty();) {
    trimmed = false;
    for (std::string_view space : kWhiteSpace) {
      if (text.starts_with(space)) {
        text.remove_prefix(space.size());
        trimmed = true;
      }
      if (text.ends_with(space)) {
        text.remove_suffix(space.size());
        trimmed = true;
      }
    }
  }
  return text;
}

std::optional<std::string> clean_banner(std::string_view bytes) {
  const std::string text = text::to_utf8_lossy(bytes);
  std::string_view line = text;
  if (auto line_feed = line.find('\n'); line_feed != std::string_view::npos) {
    line = line.substr(0, line_feed);
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  std::string kept;
  kept.reserve(line.size());
  std::size_t characters = 0;
  // The lossy decoding leaves well-formed UTF-8, so the lead byte gives the length.
  for (std::size_t at = 0; at < line.size() && characters < kMaxBannerCharacters;) {
    const auto lead = static_cast<unsigned char>(line[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // C2 80 to C2 9F encode the control characters U+0080 to U+009F. Dropped characters do not
    // count toward the limit, but leading blanks do, since trimming comes last.
    const bool control =
        lead < 0x20 || lead == 0x7F || (lead == 0xC2 && static_cast<unsigned char>(line[at + 1]) < 0xA0);
    if (!control) {
      kept.append(line.substr(at, length));
      ++characters;
    }
    at += length;
  }
  std::string_view banner = trim_white_space(kept);
  if (banner.empty()) return std::nullopt;
  return std::string(banner);
}

}  // namespace velmar::ssh
