#include "text/paths.hpp"

namespace velmar::text {

bool has_parent_component(std::string_view path) {
  for (;;) {
    auto slash = path.find('/');
    if (path.substr(0, slash) == "..") return true;
    if (slash == std::string_view::npos) return false;
    path.remove_prefix(slash + 1);
  }
}

std::string expand_home(const std::string& path, const std::optional<std::filesystem::path>& home) {
  if (path.size() < 2 || path.compare(0, 2, "~/") != 0 || !home) return path;
  return (*home / path.substr(2)).string();
}

}  // namespace velmar::text
