#pragma once
// The JSON form of profiles: every member always present, an absent optional
// text as null, every list as an array. Members stand in declared order; the
// key-value store writes the stored file with them in byte order instead.
#include "profiles/profile_record.hpp"
#include "runtime/json_read.hpp"

#include <string>
#include <vector>

namespace velmar::profiles {

Json profile_to_json(const Profile& profile);

// The answer of the profile commands, as a value for the command bridge.
Json profile_list_to_json(const std::vector<Profile>& profiles);

// The same answer as compact text: "[]" for no profile, no white space
// outside strings. Cannot fail.
std::string serialize_profile_list(const std::vector<Profile>& profiles);

}  // namespace velmar::profiles
