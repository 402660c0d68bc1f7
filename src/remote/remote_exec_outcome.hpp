#pragma once
// Reading what a server command printed: its output without the white space
// around it, as the error texts and the numbers read from it need.
#include <string_view>

namespace velmar::remote::admin {

// `text` (UTF-8) without leading and trailing white space, Unicode's White_Space
// characters included (U+0085, U+00A0, U+2028, U+3000, …).
std::string_view trim_white(std::string_view text);

}  // namespace velmar::remote::admin
