/*
 * Turns listing entries and path facts into ordered JSON, and tests whether a text can be one
 * entry name. The wrappers call the to_json overloads, whose order of assignments is the order of
 * members the page receives.
 */
#include "text/entry_records.hpp"

namespace velmar::text {

void to_json(nlohmann::ordered_json& out, const EntryInfo& entry) {
  out = nlohmann::ordered_json::object();
  out["name"] = entry.name;
  out["is_dir"] = entry.is_dir;
  out["size"] = entry.size;
  // An absent value leaves its member out altogether, rather than writing null.
  if (entry.mode) out["mode"] = *entry.mode;
  if (entry.owner) out["owner"] = *entry.owner;
  if (entry.group) out["group"] = *entry.group;
  if (entry.mtime) out["mtime"] = *entry.mtime;
}

void to_json(nlohmann::ordered_json& out, const EntryStat& stat) {
  out = nlohmann::ordered_json::object();
  out["exists"] = stat.exists;
  out["isDir"] = stat.isDir;
  out["size"] = stat.size;
  out["mtime"] = stat.mtime;
}

nlohmann::ordered_json entry_info_json(const EntryInfo& entry) {
  nlohmann::ordered_json out;
  to_json(out, entry);
  return out;
}

nlohmann::ordered_json entry_list_json(const std::vector<EntryInfo>& entries) {
  // Starts as an array so that an empty folder gives [] and not null.
  auto out = nlohmann::ordered_json::array();
  for (const auto& entry : entries) out.push_back(entry_info_json(entry));
  return out;
}

nlohmann::ordered_json entry_stat_json(const EntryStat& stat) {
  nlohmann::ordered_json out;
  to_json(out, stat);
  return out;
}

bool is_plain_entry_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and fall below 0x20, refusing
    // accented names.
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte == '/' || byte == '\\' || byte < 0x20 || byte == 0x7F) return false;
    // U+0080..U+009F are C2 80..C2 9F in UTF-8.
    if (byte == 0xC2 && i + 1 < name.size()) {
      // C2 85 is refused, while C2 A0 passes.
      const auto next = static_cast<unsigned char>(name[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return false;
    }
  }
  return true;
}

}  // namespace velmar::text
