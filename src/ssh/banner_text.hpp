#pragma once
// What a server's first bytes say of it, as the probe shows it: the banner line cleaned for display.
#include <optional>
#include <string>
#include <string_view>

namespace velmar::ssh {

// The text without its leading and trailing Unicode white space.
std::string_view trim_white_space(std::string_view text);

// The first line of the bytes, decoded lossily, control characters dropped, at most 120 characters, trimmed of
// Unicode white space; nothing when no character is left.
std::optional<std::string> clean_banner(std::string_view bytes);

}  // namespace velmar::ssh
