#pragma once
// The updater's trail, "updater.log" in the log folder: one "{seconds} {message}\n" line per call, appended in one
// write and flushed to the disk before the call answers. Never read here.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

namespace velmar::report {

// The log file's path in `log_folder` (the platform's when not given), the folder created; throws
// std::runtime_error with the texts the page shows.
std::filesystem::path update_log_path(const std::optional<std::filesystem::path>& log_folder);
void update_log(const std::filesystem::path& file, std::string_view message,
                std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace velmar::report
