#pragma once
// The saved list of profiles: key "profiles" of the store file
// "profiles.json" in the data folder. Every change loads the whole list and
// saves the whole list. Failures are CommandError with the page's texts.
#include "profiles/profile_record.hpp"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace velmar::profiles {

inline constexpr std::string_view kProfilesFile = "profiles.json";
inline constexpr std::string_view kProfilesKey = "profiles";

// The stored list, in stored order; empty when nothing was saved yet.
// "Ouverture du store impossible : {}" or "Profils illisibles : {}".
std::vector<Profile> load_profiles();

// Where an unreadable profiles file was kept when the store was first read,
// or nothing. "Ouverture du store impossible : {}".
std::optional<std::filesystem::path> profiles_set_aside();

// Replaces the stored list and writes the file now. "Ouverture du store
// impossible : {}" or "Écriture du store impossible : {}"; after a failed
// write the new list stays in the store's memory.
void save_profiles(const std::vector<Profile>& profiles);

}  // namespace velmar::profiles
