#pragma once
// White space as Unicode defines it (the White_Space property), on UTF-8 text.
#include <string_view>
#include <utility>
#include <vector>

namespace velmar::text {

// The text without its leading and trailing white space.
std::string_view trim_unicode_space(std::string_view text);
// The first run of characters that are not white space, or an empty view.
std::string_view first_word(std::string_view text);
// The text without its trailing white space.
std::string_view trim_unicode_space_end(std::string_view text);
// The runs of characters between white space.
std::vector<std::string_view> unicode_words(std::string_view text);

bool is_unicode_space(char32_t c);
// The code point at `at` and its length in bytes; a byte that starts no well-formed character reads as U+FFFD of
// length 1.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at);

}  // namespace velmar::text
