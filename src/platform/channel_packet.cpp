/*
 * Base64 encoder that cuts every three bytes into four 6-bit alphabet indices and pads the last
 * group.
 */
#include "platform/channel_packet.hpp"

namespace velmar::platform {

std::string channel_base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  // Without the unsigned char step, a negative char would sign-extend over the whole group.
  auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
  for (; at + 3 <= bytes.size(); at += 3) {
    unsigned group = byte(at) << 16 | byte(at + 1) << 8 | byte(at + 2);
    for (int shift = 18; shift >= 0; shift -= 6) text.push_back(kAlphabet[(group >> shift) & 0x3F]);
  }
  if (std::size_t left = bytes.size() - at; left > 0) {
    // One byte left, "M" (0x4D), gives 0x4D0000, indices 19 and 16: "TQ==".
    unsigned group = byte(at) << 16 | (left == 2 ? byte(at + 1) << 8 : 0);
    text.push_back(kAlphabet[(group >> 18) & 0x3F]);
    text.push_back(kAlphabet[(group >> 12) & 0x3F]);
    text.push_back(left == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=');
    text.push_back('=');
  }
  return text;
}

}  // namespace velmar::platform
