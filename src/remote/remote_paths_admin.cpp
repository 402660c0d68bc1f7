/*
 * Checks and builds remote path text without asking the server: one walk over the parts between
 * slashes tells whether a path names the root, and the guard combines that with the absolute-path
 * rule.
 */
#include "remote/remote_paths_admin.hpp"

namespace velmar::remote::admin {
namespace {

// Calls `visit` with each part between slashes, the last one included.
template <class Visit>
void for_each_part(std::string_view path, Visit visit) {
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    visit(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return;
    start = slash + 1;
  }
}

// "/./" splits into "", "." and "", so it counts as the root. An empty path or "." gives true as
// well, so the result alone does not prove the path absolute.
bool names_the_root(std::string_view path) {
  bool only_root = true;
  for_each_part(path, [&](std::string_view part) {
    if (!part.empty() && part != ".") only_root = false;
  });
  return only_root;
}

}  // namespace

bool is_guarded_path(std::string_view path) { return is_absolute_without_parent(path) && !names_the_root(path); }

std::string without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

bool is_octal_mode(std::string_view mode) {
  if (mode.size() != 3 && mode.size() != 4) return false;
  for (char c : mode) {
    if (c < '0' || c > '7') return false;
  }
  return true;
}

// Expects `folder` without a trailing slash, the root aside: "/a/" and "b" give "/a//b".
std::string join_remote(std::string_view folder, std::string_view name) {
  std::string joined;
  if (folder == "/") {
    joined.reserve(1 + name.size());
    joined += '/';
  } else {
    joined.reserve(folder.size() + 1 + name.size());
    joined += folder;
    joined += '/';
  }
  joined += name;
  return joined;
}

}  // namespace velmar::remote::admin
