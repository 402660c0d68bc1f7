/*
 * Checks paths before the local commands act on them, and builds the coded error texts those
 * commands throw.
 */
#include "local/local_paths.hpp"

#include "runtime/command_error.hpp"
#include "text/paths.hpp"

#include <fmt/format.h>

#include <cstring>

namespace velmar::local {

void check_local_path(const std::string& path) {
  if (path.find('\0') != std::string::npos) throw CommandError("Chemin refusé (caractère nul).");
  if (text::has_parent_component(path)) throw CommandError(fmt::format("Chemin refusé (composant « .. ») : {}", path));
}

std::string coded_error_text(std::string_view code, std::string_view path, std::string_view io_text) {
  // Code "mkdir" with path "/a" gives "VELMAR_ERR:mkdir", the U+001F separator, then "/a : " and
  // the system's text.
  return fmt::format("VELMAR_ERR:{}\x1f{} : {}", code, path, io_text);
}

void throw_coded_error(std::string_view code, std::string_view path, int error_number) {
  throw CommandError(coded_error_text(code, path, runtime::os_error_text(error_number)));
}

}  // namespace velmar::local
