#pragma once
// The two records in which every pane (local, SFTP, FTP) describes files, and
// the test of a single entry name. Their JSON members stand in a fixed order,
// so the writers build nlohmann::ordered_json.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::text {

// One entry of a folder listing. The page reads `is_dir` (with an underscore).
struct EntryInfo {
  std::string name;  // one name inside its folder, never a path
  bool is_dir = false;
  std::uint64_t size = 0;
  std::optional<std::uint32_t> mode;
  std::optional<std::string> owner;
  std::optional<std::string> group;
  std::optional<std::int64_t> mtime;  // seconds since 1970, may be negative
};

// What is known of one path. The page reads `isDir` here.
struct EntryStat {
  bool exists = false;
  bool isDir = false;
  std::uint64_t size = 0;
  std::uint64_t mtime = 0;  // 0 when there is no usable time
};

// name, is_dir, size, then mode, owner, group, mtime only when present.
void to_json(nlohmann::ordered_json& out, const EntryInfo& entry);
// Always exists, isDir, size, mtime.
void to_json(nlohmann::ordered_json& out, const EntryStat& stat);

nlohmann::ordered_json entry_info_json(const EntryInfo& entry);
nlohmann::ordered_json entry_list_json(const std::vector<EntryInfo>& entries);
nlohmann::ordered_json entry_stat_json(const EntryStat& stat);

// True when the text can stand as one entry name inside a folder: not empty,
// not "." or "..", no "/" or "\", no control character (below U+0020,
// U+007F..U+009F).
bool is_plain_entry_name(std::string_view name);

}  // namespace velmar::text
