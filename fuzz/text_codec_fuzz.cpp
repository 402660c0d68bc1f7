// The editors' codec must give back every byte string it decodes, and decode
// to well-formed UTF-8 only.
#include "text/text_codec.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool well_formed_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes; a stray
    // continuation byte such as 0x80 matches no pattern and gets 0.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // Checked before the loop below, which would otherwise read past the end when the last
    // character is cut short.
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string text = velmar::text::decode_text(bytes);
  if (!well_formed_utf8(text)) std::abort();
  if (velmar::text::encode_text(text) != bytes) std::abort();
  return 0;
}
