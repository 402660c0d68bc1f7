#pragma once
// Pure tests on the paths the page sends. Each area refuses with its own text.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::text {

// True when a piece between "/" is exactly "..".
bool has_parent_component(std::string_view path);

// Begins with "/" and has no ".." piece.
inline bool is_absolute_without_parent(std::string_view path) {
  return !path.empty() && path.front() == '/' && !has_parent_component(path);
}

// A server path's folder ("" when the path has no "/", "/" for an entry of the root) and its last part (the whole
// path when it has no "/"), cut at the last "/" as the server will read it.
std::string folder_of(const std::string& path);
std::string name_of(const std::string& path);
// `name` inside `folder`, as folder_of and name_of cut them.
std::string child_of(const std::string& folder, const std::string& name);

// "~/" followed by the rest, in the home folder; anything else (and every path without a home) unchanged.
// Local paths of SSH keys and of every transfer, whatever the protocol.
std::string expand_home(const std::string& path, const std::optional<std::filesystem::path>& home);

}  // namespace velmar::text
