#include "remote/remote_exec_outcome.hpp"

#include <cstdint>
#include <utility>

namespace velmar::remote::admin {
namespace {

bool is_white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The character that starts at `at` and its length in bytes; a bad sequence counts as one non-white byte.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::uint8_t lead = byte(at);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
  if (length == 1) return {lead, 1};
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {0xFFFD, 1};
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  return {c, length};
}

}  // namespace

std::string_view trim_white(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    auto [c, length] = decode_at(text, start);
    if (!is_white(c)) break;
    start += length;
  }
  std::size_t end = text.size();
  while (end > start) {
    std::size_t begin = end - 1;
    while (begin > start && (static_cast<std::uint8_t>(text[begin]) & 0xC0) == 0x80) --begin;
    auto [c, length] = decode_at(text, begin);
    if (begin + length != end || !is_white(c)) break;
    end = begin;
  }
  return text.substr(start, end - start);
}

}  // namespace velmar::remote::admin
