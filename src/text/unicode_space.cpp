/*
 * Cuts UTF-8 text at white space by decoding one code point at a time from left to right. Each
 * trimming and splitting function steps through decode_at and tests the result with
 * is_unicode_space. The results are views into the caller's text, so they hold only as long as its
 * buffer does.
 */
#include "text/unicode_space.hpp"

#include <cstdint>
#include <utility>

namespace velmar::text {

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// `at` must lie inside the text, since the lead byte is read before the length is checked. U+2003
// is E2 80 83: the lead gives length 3 and the bits 0x2, the next two bytes make it 0x80 and then
// 0x2003.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  // A stray or cut-off byte counts as one step, so a scan moves forward on any input, and U+FFFD
  // is not white space, so trimming keeps such bytes.
  if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {0xFFFD, 1};
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  return {c, length};
}

namespace {

bool is_white_space(char32_t c) { return is_unicode_space(c); }

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto [c, length] = decode_at(text, begin);
    if (!is_white_space(c)) break;
    begin += length;
  }
  // `end` moves up past each character that is not white space, so inner spaces stay and trailing
  // ones fall off. Text that is all white space leaves it at `begin`: an empty view.
  std::size_t end = begin;
  for (std::size_t at = begin; at < text.size();) {
    auto [c, length] = decode_at(text, at);
    at += length;
    if (!is_white_space(c)) end = at;
  }
  return text.substr(begin, end - begin);
}

std::string_view first_word(std::string_view text) {
  std::string_view rest = trim_unicode_space(text);
  for (std::size_t at = 0; at < rest.size();) {
    auto [c, length] = decode_at(rest, at);
    if (is_white_space(c)) return rest.substr(0, at);
    at += length;
  }
  return rest;
}

std::string_view trim_unicode_space_end(std::string_view text) {
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    auto [c, length] = decode_at(text, at);
    at += length;
    if (!is_white_space(c)) end = at;
  }
  return text.substr(0, end);
}

std::vector<std::string_view> unicode_words(std::string_view text) {
  std::vector<std::string_view> words;
  // npos means no word is open; otherwise this is where the current word began. Runs of white
  // space therefore yield no empty words.
  std::size_t start = std::string_view::npos;
  for (std::size_t at = 0; at < text.size();) {
    auto [c, length] = decode_at(text, at);
    if (is_white_space(c)) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
    at += length;
  }
  // A word that reaches the end of the text has no white space after it to close it.
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

}  // namespace velmar::text
