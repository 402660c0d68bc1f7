#pragma once
// Readers of the lists of sub-records inside a profile. The rvalue forms take
// the JSON value over and move its texts; the const forms copy and leave it
// unchanged. Both accept and refuse the same input with the same texts.
#include "profiles/profile_sub_records.hpp"
#include "runtime/json_read.hpp"

#include <vector>

namespace velmar::profiles {

std::vector<Favorite> json_value_to_favorites(Json&& value);
std::vector<Favorite> json_value_to_favorites(const Json& value);

std::vector<ScriptColor> json_value_to_script_colors(Json&& value);
std::vector<ScriptColor> json_value_to_script_colors(const Json& value);

std::vector<ScriptEnv> json_value_to_script_envs(Json&& value);
std::vector<ScriptEnv> json_value_to_script_envs(const Json& value);

std::vector<ScriptVar> json_value_to_script_vars(Json&& value);
std::vector<ScriptVar> json_value_to_script_vars(const Json& value);

}  // namespace velmar::profiles
