#include "transfer/transfer_paths.hpp"

#include "runtime/command_error.hpp"

#include <fmt/format.h>

#include <cstring>

namespace velmar::transfer {

std::string partial_path_for(std::string_view target) {
  std::string partial(target);
  partial += kPartialSuffix;
  return partial;
}

bool has_parent_component(std::string_view path) {
  for (;;) {
    auto slash = path.find('/');
    if (path.substr(0, slash) == "..") return true;
    if (slash == std::string_view::npos) return false;
    path.remove_prefix(slash + 1);
  }
}

void check_transfer_local_path(const std::string& path) {
  if (path.find('\0') != std::string::npos) throw CommandError("Chemin refusé (caractère nul).");
  if (has_parent_component(path)) throw CommandError(fmt::format("Chemin refusé (composant « .. ») : {}", path));
}

void check_bridge_path(const std::string& path) {
  if (path.empty() || path.front() != '/' || has_parent_component(path) || path.find('\0') != std::string::npos) {
    throw CommandError(fmt::format("Chemin refusé : {}", path));
  }
}

std::string os_error_text(int error_number) {
  char buffer[256];
  const char* message = strerror_r(error_number, buffer, sizeof buffer);
  return fmt::format("{} (os error {})", message, error_number);
}

}  // namespace velmar::transfer
