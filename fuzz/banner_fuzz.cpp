// A server's first bytes, cleaned for display: one line of valid UTF-8, at most 120 characters, no control
// character, never empty.
#include "ssh/banner_text.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto banner = velmar::ssh::clean_banner(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!banner) return 0;
  if (banner->empty()) std::abort();
  std::size_t characters = 0;
  for (std::size_t at = 0; at < banner->size(); ++characters) {
    auto lead = static_cast<unsigned char>((*banner)[at]);
    if (lead < 0x20 || lead == 0x7F || (lead >= 0x80 && lead < 0xC2) || lead > 0xF4) std::abort();
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (at + length > banner->size()) std::abort();
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>((*banner)[at + k]) & 0xC0) != 0x80) std::abort();
    }
    if (lead == 0xC2 && static_cast<unsigned char>((*banner)[at + 1]) < 0xA0) std::abort();  // C1 control
    at += length;
  }
  if (characters > 120) std::abort();
  return 0;
}
