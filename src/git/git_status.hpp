#pragma once
// Whether a folder lies in a work tree and, when it does, its branch, upstream, counts and changed files; with the
// detail, the line counts of each file, the time since the last fetch and the number of local branches.
#include "runtime/json_read.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace velmar::git {

// Status lines (branch header included) up to which the line counts are asked of git.
inline constexpr std::size_t kStatusNumstatMaxLines = 201;
inline constexpr std::string_view kDetachedHead = "HEAD détachée";

std::string status_body(std::string_view folder, bool detail);
// JSON null outside a work tree.
Json parse_status(std::string_view output, bool detail, bool cut);

struct StatusPaths {
  std::string path;
  std::optional<std::string> old_path;  // before the arrow of a rename or copy
};

// The name part of a porcelain v1 line, as git writes it: a name with a space, a quote, a backslash or a control
// byte comes in double quotes with C escapes. Nothing when the text is not a whole name (one arrow at most).
std::optional<StatusPaths> read_status_paths(std::string_view text);

}  // namespace velmar::git
