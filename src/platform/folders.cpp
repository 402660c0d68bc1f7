/*
 * Works out per-user folders from environment variables and the passwd entry, without creating or
 * checking any of them. Each lookup gives an empty optional when no absolute base can be found, so
 * callers must handle that case. The data, cache and log folders go through xdg_base, which
 * prefers the variable and otherwise joins a fallback to home_dir. The downloads folder also reads
 * the desktop's user-dirs.dirs.
 */
#include "platform/folders.hpp"

#include "config/app_config.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace velmar::platform {
namespace fs = std::filesystem;

namespace {

std::optional<fs::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;  // XDG ignores relative values
  return fs::path(value);
}

std::optional<fs::path> xdg_base(const char* variable, const char* fallback) {
  if (auto value = absolute_env(variable)) return value;
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / fallback;
}

// One line of user-dirs.dirs: XDG_DOWNLOAD_DIR="$HOME/Téléchargements".
std::optional<fs::path> parse_user_dir(const std::string& line, const std::string& key, const fs::path& home) {
  auto start = line.find_first_not_of(" \t");
  // The key must be the first text after blanks, so a line commented out with # does not match.
  if (start == std::string::npos || line.compare(start, key.size(), key) != 0) return std::nullopt;
  auto rest = line.substr(start + key.size());
  auto eq = rest.find_first_not_of(" \t");
  // Requiring = right after the key rejects longer names that merely begin with it.
  if (eq == std::string::npos || rest[eq] != '=') return std::nullopt;
  auto open = rest.find('"', eq);
  auto close = rest.rfind('"');
  // A single quote mark is found by both searches, so open and close coincide and the line is
  // rejected.
  if (open == std::string::npos || close == open) return std::nullopt;
  std::string value = rest.substr(open + 1, close - open - 1);
  // relative_path drops the leading slash: joining "/Docs" as it stands would replace home instead
  // of extending it.
  if (value.rfind("$HOME", 0) == 0) return home / fs::path(value.substr(5)).relative_path();
  if (!value.empty() && value[0] == '/') return fs::path(value);
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> home_dir() {
  if (auto home = absolute_env("HOME")) return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/')
    return fs::path(entry->pw_dir);
  return std::nullopt;
}

std::optional<fs::path> data_dir() {
  auto base = xdg_base("XDG_DATA_HOME", ".local/share");
  if (!base) return std::nullopt;
  return *base / std::string(config::kIdentifier);
}

std::optional<fs::path> cache_dir() {
  auto base = xdg_base("XDG_CACHE_HOME", ".cache");
  if (!base) return std::nullopt;
  return *base / std::string(config::kIdentifier);
}

std::optional<fs::path> log_dir() {
  auto base = xdg_base("XDG_STATE_HOME", ".local/state");
  if (!base) return std::nullopt;
  return *base / std::string(config::kIdentifier) / "logs";
}

std::optional<fs::path> downloads_dir() {
  auto home = home_dir();
  if (!home) return std::nullopt;
  auto config = xdg_base("XDG_CONFIG_HOME", ".config");
  if (config) {
    // A missing file leaves the stream failed, so the loop is skipped and ~/Downloads is the
    // answer.
    std::ifstream dirs(*config / "user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
      if (auto path = parse_user_dir(line, "XDG_DOWNLOAD_DIR", *home)) {
        // A user dir that points at the home folder itself means "not set".
        if (fs::path(*path).lexically_normal() != fs::path(*home).lexically_normal()) return path;
      }
    }
  }
  return *home / "Downloads";
}

}  // namespace velmar::platform
