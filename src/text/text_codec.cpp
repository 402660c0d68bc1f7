#include "text/text_codec.hpp"

#include <cstdint>
#include <cstring>

namespace velmar::text {
namespace {

// Where the well-formed prefix ends and how long the bad run there is.
// bad_length 0: the whole input is well-formed. An input that ends inside an
// unfinished sequence has every byte left in the run.
struct Utf8Scan {
  std::size_t valid_up_to = 0;
  std::size_t bad_length = 0;
};

bool eight_ascii_bytes(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (word & 0x8080808080808080ULL) == 0;
}

// RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
Utf8Scan scan_utf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (i + 8 <= n && eight_ascii_bytes(s + i)) {
      i += 8;
      continue;
    }
    const unsigned char lead = s[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t continuations = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuations = 1;
    } else if (lead == 0xE0) {
      continuations = 2, low = 0xA0;
    } else if (lead == 0xED) {
      continuations = 2, high = 0x9F;
    } else if (lead >= 0xE1 && lead <= 0xEF) {
      continuations = 2;
    } else if (lead == 0xF0) {
      continuations = 3, low = 0x90;
    } else if (lead == 0xF4) {
      continuations = 3, high = 0x8F;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
      continuations = 3;
    } else {
      return {i, 1};
    }
    for (std::size_t k = 1; k <= continuations; ++k) {
      if (i + k >= n) return {i, n - i};
      const unsigned char c = s[i + k];
      const unsigned char lo = k == 1 ? low : 0x80;
      const unsigned char hi = k == 1 ? high : 0xBF;
      if (c < lo || c > hi) return {i, k};
    }
    i += continuations + 1;
  }
  return {n, 0};
}

void append_raw_byte(std::string& out, unsigned char byte) {
  out.push_back(static_cast<char>(0xEE));
  out.push_back(static_cast<char>(0x80 | (byte >> 6)));
  out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
}

// In well-formed text 0xEE is always a lead byte; with a second byte of
// 0x80..0x83 the character lies in U+E000..U+E0FF.
const char* find_raw_byte_char(const char* from, const char* end) {
  while (from < end) {
    const void* hit = std::memchr(from, 0xEE, static_cast<std::size_t>(end - from));
    if (hit == nullptr) return nullptr;
    const char* p = static_cast<const char*>(hit);
    if (end - p >= 3 && static_cast<unsigned char>(p[1]) <= 0x83) return p;
    from = p + 1;
  }
  return nullptr;
}

// Appends well-formed text, turning each character U+E000..U+E0FF into its
// three bytes carried one by one, so that saving gives back those bytes.
void append_well_formed(std::string& out, std::string_view chunk) {
  const char* p = chunk.data();
  const char* end = p + chunk.size();
  while (const char* hit = find_raw_byte_char(p, end)) {
    out.append(p, hit);
    for (int k = 0; k < 3; ++k) append_raw_byte(out, static_cast<unsigned char>(hit[k]));
    p = hit + 3;
  }
  out.append(p, end);
}

}  // namespace

std::string decode_text(std::string_view bytes) {
  const Utf8Scan first = scan_utf8(bytes);
  if (first.bad_length == 0 && find_raw_byte_char(bytes.data(), bytes.data() + bytes.size()) == nullptr)
    return std::string(bytes);

  std::string out;
  out.reserve(bytes.size());
  std::string_view rest = bytes;
  Utf8Scan scan = first;
  while (true) {
    append_well_formed(out, rest.substr(0, scan.valid_up_to));
    if (scan.bad_length == 0) break;
    for (std::size_t k = 0; k < scan.bad_length; ++k)
      append_raw_byte(out, static_cast<unsigned char>(rest[scan.valid_up_to + k]));
    rest.remove_prefix(scan.valid_up_to + scan.bad_length);
    if (rest.empty()) break;
    scan = scan_utf8(rest);
  }
  return out;
}

std::string encode_text(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  const char* hit = find_raw_byte_char(p, end);
  if (hit == nullptr) return std::string(text);

  std::string out;
  out.reserve(text.size());
  while (hit != nullptr) {
    const auto second = static_cast<unsigned char>(hit[1]);
    const auto third = static_cast<unsigned char>(hit[2]);
    if (second >= 0x80 && (third & 0xC0) == 0x80) {
      out.append(p, hit);
      out.push_back(static_cast<char>(((second & 0x03) << 6) | (third & 0x3F)));
      p = hit + 3;
    } else {
      // Not a character (text that is not well-formed): copy the byte as is.
      out.append(p, hit + 1);
      p = hit + 1;
    }
    hit = find_raw_byte_char(p, end);
  }
  out.append(p, end);
  return out;
}

std::optional<std::string> name_for_page(std::string_view bytes) {
  std::string shown = decode_text(bytes);
  // Every raw byte is carried as U+E080..U+E0FF; a well-formed U+E000..U+E0FF of the
  // name itself is carried as three, so the round trip holds but shows foreign bytes.
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (const char* hit = find_raw_byte_char(p, end)) {
    auto second = static_cast<unsigned char>(hit[1]);
    auto third = static_cast<unsigned char>(hit[2]);
    if (second >= 0x80 && (third & 0xC0) == 0x80) return std::nullopt;
    p = hit + 1;
  }
  return shown;
}

std::string to_utf8_lossy(std::string_view bytes) {
  Utf8Scan scan = scan_utf8(bytes);
  if (scan.bad_length == 0) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 2);
  std::string_view rest = bytes;
  while (true) {
    out.append(rest.substr(0, scan.valid_up_to));
    if (scan.bad_length == 0) break;
    out.append("\xEF\xBF\xBD");
    rest.remove_prefix(scan.valid_up_to + scan.bad_length);
    if (rest.empty()) break;
    scan = scan_utf8(rest);
  }
  return out;
}

}  // namespace velmar::text
