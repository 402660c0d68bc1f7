/*
 * Derives a partial file's name from its target and rejects unacceptable paths by throwing a
 * CommandError.
 */
#include "transfer/transfer_paths.hpp"

#include "runtime/command_error.hpp"

#include <fmt/format.h>

namespace velmar::transfer {

std::string partial_path_for(std::string_view target) {
  std::string partial(target);
  partial += kPartialSuffix;
  return partial;
}

void check_transfer_local_path(const std::string& path) {
  // Tested first, so a path holding a NUL is never echoed by the message below.
  if (path.find('\0') != std::string::npos) throw CommandError("Chemin refusé (caractère nul).");
  if (has_parent_component(path)) throw CommandError(fmt::format("Chemin refusé (composant « .. ») : {}", path));
}

void check_bridge_path(const std::string& path) {
  // The empty test must stay first: front() on an empty string is undefined.
  if (path.empty() || path.front() != '/' || has_parent_component(path) || path.find('\0') != std::string::npos) {
    throw CommandError(fmt::format("Chemin refusé : {}", path));
  }
}

}  // namespace velmar::transfer
