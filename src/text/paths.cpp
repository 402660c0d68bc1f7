/*
 * Cuts and joins paths as plain text at "/", without touching the file system; only home expansion
 * uses std::filesystem.
 */
#include "text/paths.hpp"

namespace velmar::text {

bool has_parent_component(std::string_view path) {
  for (;;) {
    auto slash = path.find('/');
    // With no slash left, substr takes the whole rest, so "a/.." is caught while "a/..b" passes.
    if (path.substr(0, slash) == "..") return true;
    if (slash == std::string_view::npos) return false;
    path.remove_prefix(slash + 1);
  }
}

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // "/etc" gives "/", where a plain cut would give an empty folder.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string child_of(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string expand_home(const std::string& path, const std::optional<std::filesystem::path>& home) {
  if (path.size() < 2 || path.compare(0, 2, "~/") != 0 || !home) return path;
  return (*home / path.substr(2)).string();
}

}  // namespace velmar::text
