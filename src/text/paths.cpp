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

}  // namespace velmar::text
