#pragma once
// The local pane's file commands. Each takes its arguments as plain values
// and throws CommandError with the text the page shows.
#include "runtime/command_error.hpp"
#include "runtime/json_read.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace velmar::local {

// How far a long copy or removal has got. The totals are counted before the work starts.
struct LocalProgress {
  std::uint64_t entries = 0;
  std::uint64_t entries_total = 0;
  std::uint64_t bytes = 0;
  std::uint64_t bytes_total = 0;
};

// What a long copy or removal reports to, and asks whether to stop; both may be empty.
// `progress` is called from the worker after every entry and every few MiB: the caller paces.
// A stop answers "VELMAR_CANCELLED"; a stopped copy takes away what it had made.
struct LocalWatch {
  std::function<void(const LocalProgress&)> progress;
  std::function<bool()> cancelled;
};

Json local_home_dir();
Json local_export_config(const std::string& file_name, const std::string& contents);
Json local_list_dir(const std::string& path);
Json local_stat(const std::string& path);
Json local_read_text(const std::string& path, std::uint64_t max_bytes);
// A whole regular file of at most kPictureReadCap bytes, as standard base64 with padding; a larger one is refused.
inline constexpr std::uint64_t kPictureReadCap = 20 * 1024 * 1024;
Json local_read_base64(const std::string& path);
Json local_mkdir(const std::string& path);
Json local_create_file(const std::string& path);
Json local_remove(const std::string& path, bool is_dir);
Json local_remove_all(const std::string& path, const LocalWatch& watch = {});
// An existing `to` is refused unless `overwrite` (the user chose to replace it).
Json local_rename(const std::string& from, const std::string& to, bool overwrite = false);
// `overwrite`: an existing file at `to` is replaced by a complete copy in one
// step, never removed first; without it an existing `to` is refused.
Json local_copy(const std::string& from, const std::string& to, bool overwrite = false, const LocalWatch& watch = {});

}  // namespace velmar::local
