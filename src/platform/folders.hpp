#pragma once
// The per-user folders of the program, resolved by the XDG rules.
#include <filesystem>
#include <optional>

namespace velmar::platform {

// $HOME, else the passwd entry of the user.
std::optional<std::filesystem::path> home_dir();
// $XDG_DATA_HOME/com.quorv.velmar (profiles, modules, web storage).
std::optional<std::filesystem::path> data_dir();
// $XDG_CACHE_HOME/com.quorv.velmar (edit copies under "edits").
std::optional<std::filesystem::path> cache_dir();
// $XDG_STATE_HOME/com.quorv.velmar/logs.
std::optional<std::filesystem::path> log_dir();
// XDG_DOWNLOAD_DIR from user-dirs.dirs, else ~/Downloads.
std::optional<std::filesystem::path> downloads_dir();

}  // namespace velmar::platform
