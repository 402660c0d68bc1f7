#include "local/local_paths.hpp"

#include "runtime/command_error.hpp"

#include <fmt/format.h>

#include <cstring>

namespace velmar::local {

void check_local_path(const std::string& path) {
  if (path.find('\0') != std::string::npos) throw CommandError("Chemin refusé (caractère nul).");
  std::string_view rest = path;
  while (true) {
    const auto slash = rest.find('/');
    if (rest.substr(0, slash) == "..")
      throw CommandError(fmt::format("Chemin refusé (composant « .. ») : {}", path));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
}

std::string io_error_text(int error_number) {
  char buffer[256];
  // GNU strerror_r: returns the message, which may or may not live in buffer.
  const char* message = strerror_r(error_number, buffer, sizeof buffer);
  return fmt::format("{} (os error {})", message, error_number);
}

std::string coded_error_text(std::string_view code, std::string_view path, std::string_view io_text) {
  return fmt::format("VELMAR_ERR:{}\x1f{} : {}", code, path, io_text);
}

void throw_coded_error(std::string_view code, std::string_view path, int error_number) {
  throw CommandError(coded_error_text(code, path, io_error_text(error_number)));
}

}  // namespace velmar::local
