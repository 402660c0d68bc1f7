/*
 * Packs a time and a former name into one stored name and takes the two apart again. The time is
 * written first and as plain digits, so the first dash is the one added here even when the former
 * name holds dashes: 1700000000-my-file.txt gives back 1700000000 and my-file.txt.
 */
#include "remote/remote_trash_names.hpp"

#include "remote/remote_paths_admin.hpp"

#include <fmt/format.h>

#include <limits>

namespace velmar::remote::admin {

std::string trash_folder_of(std::string_view folder) { return join_remote(folder, kTrashFolderName); }

std::uint64_t trash_seconds(std::chrono::system_clock::time_point now) {
  auto seconds = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

std::string stored_trash_name(std::uint64_t at, std::string_view name) { return fmt::format("{}-{}", at, name); }

TrashName read_trash_name(std::string_view stored) {
  auto dash = stored.find('-');
  if (dash == std::string_view::npos) return {0, std::string(stored)};
  return {read_trash_number(stored.substr(0, dash)), std::string(stored.substr(dash + 1))};
}

std::uint64_t read_trash_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so value * 10 + digit cannot wrap: at 1844674407370955161 a digit
    // 5 still fits, a 6 returns 0.
    if (value > (kMax - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace velmar::remote::admin
