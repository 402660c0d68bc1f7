#pragma once
// Reading the files of a module folder without ever blocking the main thread:
// a FIFO or a device named like a module file must not freeze every window.
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

namespace velmar::modules {

inline constexpr std::uint64_t kModuleFileLimit = 2 * 1024 * 1024;
inline constexpr std::uint64_t kManifestLimit = 1024 * 1024;

// Why a read failed: the system's text ("No such file or directory (os error 2)", "ce n'est pas un fichier
// ordinaire"), or too_large when the file holds more than the limit.
struct ReadFailure {
  std::string text;
  bool too_large = false;
};

// At most `limit` bytes of a regular file (one byte more is read to tell a larger file).
std::variant<std::string, ReadFailure> read_module_bytes(const std::filesystem::path& path, std::uint64_t limit);

// Writes `bytes` to a temporary file beside `target`, flushes it to disk and renames it over `target`,
// so `target` is either the old file or the whole new one. False when any step failed.
bool replace_file_durably(const std::filesystem::path& target, std::string_view bytes);

}  // namespace velmar::modules
