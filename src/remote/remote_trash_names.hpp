#pragma once
// Names inside a trash folder: "{seconds}-{former name}", the only record of
// when an entry was trashed and what it was called.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmar::remote::admin {

inline constexpr std::string_view kTrashFolderName = ".velmar-trash";

// The trash folder of `folder`: join(folder, ".velmar-trash").
std::string trash_folder_of(std::string_view folder);

// Whole seconds since 1970 UTC, rounded down; 0 for an earlier reading.
std::uint64_t trash_seconds(std::chrono::system_clock::time_point now);

std::string stored_trash_name(std::uint64_t at, std::string_view name);

struct TrashName {
  std::uint64_t at = 0;  // 0 when the stored name gives no time
  std::string name;
};

// Splits at the first "-": the time before it, the former name after it. A
// stored name without "-" is all name.
TrashName read_trash_name(std::string_view stored);

// An optional "+" then one digit or more, within 64 bits; anything else is 0.
std::uint64_t read_trash_number(std::string_view text);

}  // namespace velmar::remote::admin
