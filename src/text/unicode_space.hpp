#pragma once
// White space as Unicode defines it (the White_Space property), on UTF-8 text.
#include <string_view>

namespace velmar::text {

// The text without its leading and trailing white space.
std::string_view trim_unicode_space(std::string_view text);
// The first run of characters that are not white space, or an empty view.
std::string_view first_word(std::string_view text);

}  // namespace velmar::text
