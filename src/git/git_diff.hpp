#pragma once
// One file's diff on one side (staged, unstaged or untracked), at most 800 lines.
#include "runtime/json_read.hpp"

#include <string>
#include <string_view>

namespace velmar::git {

inline constexpr std::size_t kDiffLinesMax = 800;

// "Côté de diff inconnu." for a side other than "index", "work", "untracked".
std::string diff_body(std::string_view root, std::string_view path, std::string_view side);
// A cut output counts as cut: lines may be missing after it.
Json parse_diff(std::string_view output, bool cut);

}  // namespace velmar::git
