#pragma once
// Pure tests on the paths the page sends. Each area refuses with its own text.
#include <string_view>

namespace velmar::text {

// True when a piece between "/" is exactly "..".
bool has_parent_component(std::string_view path);

// Begins with "/" and has no ".." piece.
inline bool is_absolute_without_parent(std::string_view path) {
  return !path.empty() && path.front() == '/' && !has_parent_component(path);
}

}  // namespace velmar::text
