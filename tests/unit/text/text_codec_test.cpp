/*
 * Checks that decode_text turns byte strings into well-formed UTF-8 text and that encode_text
 * gives the same bytes back. A byte that belongs to no valid sequence becomes one private-use
 * character, built here by raw(), while valid characters pass through unchanged. The exception is
 * a genuine character from U+E000 to U+E0FF: it is split into its three bytes, or encoding would
 * shrink it to one. The table pins chosen inputs, and the random test uses to_utf8_lossy through
 * well_formed() as its judge of validity.
 */
#include "text/text_codec.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace velmar::text {
namespace {

using namespace std::string_literals;

// U+E000 + byte in UTF-8.
std::string raw(unsigned char byte) {
  // For 0xE9 the top two bits give 0x83 and the low six give 0xA9, so the result is EE 83 A9,
  // which is U+E0E9.
  return {static_cast<char>(0xEE), static_cast<char>(0x80 | (byte >> 6)), static_cast<char>(0x80 | (byte & 0x3F))};
}

// The lossy conversion changes exactly the texts that are not well-formed.
bool well_formed(const std::string& text) { return to_utf8_lossy(text) == text; }

struct DecodeCase {
  const char* label;
  // Held as std::string because the bytes may include a NUL; such a case needs the s suffix, since
  // a plain literal would stop at it.
  std::string bytes;
  std::string text;
};

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, DecodesAndEncodesBack) {
  const auto& c = GetParam();
  EXPECT_EQ(decode_text(c.bytes), c.text);
  EXPECT_EQ(encode_text(decode_text(c.bytes)), c.bytes);
}

// Each label becomes part of a test name, so it must be unique and use only letters, digits and
// underscores. A broken sequence is escaped byte by byte: the truncated E2 82 gives two
// characters, not one.
INSTANTIATE_TEST_SUITE_P(
    Codec, DecodeTable,
    ::testing::Values(
        DecodeCase{"empty", "", ""},
        DecodeCase{"utf8_word", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        DecodeCase{"latin1_word", "\xE9t\xE9", raw(0xE9) + "t" + raw(0xE9)},
        DecodeCase{"bad_continuation", "\xC3(", raw(0xC3) + "("},
        DecodeCase{"truncated_euro_at_end", "a\xE2\x82", "a" + raw(0xE2) + raw(0x82)},
        DecodeCase{"encoded_surrogate", "\xED\xA0\x80", raw(0xED) + raw(0xA0) + raw(0x80)},
        DecodeCase{"lone_continuation", "\x80", raw(0x80)},
        DecodeCase{"lone_ff", "\xFF", raw(0xFF)},
        DecodeCase{"lone_lead_at_end", "ab\xC3", "ab" + raw(0xC3)},
        DecodeCase{"bad_byte_in_middle", "d\xC3\xA9j\xE0 vu \xE2\x82\xAC",
                   "d\xC3\xA9j" + raw(0xE0) + " vu \xE2\x82\xAC"},
        DecodeCase{"overlong_slash", "\xC0\xAF", raw(0xC0) + raw(0xAF)},
        DecodeCase{"above_max", "\xF4\x90\x80\x80", raw(0xF4) + raw(0x90) + raw(0x80) + raw(0x80)},
        DecodeCase{"crlf_kept", "a\r\nb\r\n", "a\r\nb\r\n"},
        DecodeCase{"crlf_with_latin1", "caf\xE9\r\n", "caf" + raw(0xE9) + "\r\n"},
        DecodeCase{"nul_bytes", "a\0b"s, "a\0b"s},
        DecodeCase{"four_byte_char", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        // A real private-use glyph (Powerline U+E0B0) travels as its three raw bytes.
        DecodeCase{"powerline_glyph", "> \xEE\x82\xB0 <", "> " + raw(0xEE) + raw(0x82) + raw(0xB0) + " <"},
        DecodeCase{"range_start", "\xEE\x80\x80", raw(0xEE) + raw(0x80) + raw(0x80)},
        DecodeCase{"range_end", "\xEE\x83\xBF", raw(0xEE) + raw(0x83) + raw(0xBF)},
        DecodeCase{"just_past_range", "\xEE\x84\x80", "\xEE\x84\x80"},
        DecodeCase{"glyph_and_bad_byte", "\xEE\x82\xB0\xFF", raw(0xEE) + raw(0x82) + raw(0xB0) + raw(0xFF)}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Codec, ValidTextComesThroughUnchanged) {
  const std::string text = "Bonjour, été — 日本語 🙂 \t\r\n";
  EXPECT_EQ(decode_text(text), text);
  EXPECT_EQ(encode_text(text), text);
}

TEST(Codec, EncodeWritesRawBytesAndPlainCharacters) {
  EXPECT_EQ(encode_text(raw(0xFF)), "\xFF");
  // Decoding leaves a NUL byte as it is, so U+E000 never comes from there, yet encoding still maps
  // it to byte 0.
  EXPECT_EQ(encode_text(raw(0x00)), "\0"s);  // the whole range is accepted
  EXPECT_EQ(encode_text("\xE2\x82\xAC"), "\xE2\x82\xAC");
  EXPECT_EQ(encode_text("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(encode_text(""), "");
}

// The round trip holds for every byte string, with the codec's awkward bytes
// (0xEE, 0x80..0x83, leads, continuations) drawn often.
TEST(Codec, RandomBytesRoundTripAndDecodeToWellFormedText) {
  // The fixed seed makes each run draw the same strings, so a reported round number can be
  // reproduced.
  std::mt19937 random(20240611);
  const unsigned char awkward[] = {0xEE, 0x80, 0x81, 0x82, 0x83, 0xBF, 0xC3, 0xE2, 0xED, 0xF0, 0xF4, 0xFF, 'a', '\n'};
  for (int round = 0; round < 4000; ++round) {
    // Lengths run from 0 to 23, so empty strings are drawn too.
    std::string bytes(random() % 24, '\0');
    for (auto& byte : bytes)
      byte = static_cast<char>(random() % 2 ? awkward[random() % sizeof awkward] : random() % 256);
    const std::string text = decode_text(bytes);
    ASSERT_TRUE(well_formed(text)) << "round " << round;
    ASSERT_EQ(encode_text(text), bytes) << "round " << round;
  }
}

// Unlike decoding, this conversion cannot be undone: a cut-off E2 82 becomes a single U+FFFD (EF
// BF BD), and the bytes are lost.
TEST(Codec, LossyMarksEachBadSequenceOnce) {
  EXPECT_EQ(to_utf8_lossy("caf\xE9"), "caf\xEF\xBF\xBD");
  EXPECT_EQ(to_utf8_lossy("a\xE2\x82"), "a\xEF\xBF\xBD");  // unfinished at the end: one mark
  EXPECT_EQ(to_utf8_lossy("\xC3("), "\xEF\xBF\xBD(");
  EXPECT_EQ(to_utf8_lossy("\xC3\xA9"), "\xC3\xA9");
}

}  // namespace
}  // namespace velmar::text
