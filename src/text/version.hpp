#pragma once
// Version texts such as "1.2.0", read as lists of numbers for comparison.
#include <cstdint>
#include <string_view>
#include <vector>

namespace velmar::text {

// Every piece between "." counts, empty ones too; each is trimmed of white
// space and read as an unsigned 32-bit decimal with an optional "+", anything
// else counting as 0. Never empty.
std::vector<std::uint32_t> parse_version(std::string_view text);

// Position by position, a missing position reading as 0: true when the first
// difference favours `candidate`.
bool version_newer(const std::vector<std::uint32_t>& candidate, const std::vector<std::uint32_t>& installed);

}  // namespace velmar::text
