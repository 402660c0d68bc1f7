#pragma once
// One saved server. The back end itself uses only `id`, `name` and
// `has_secret`; every other member is kept and answered as received.
#include "profiles/profile_sub_records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmar::profiles {

// Members in declared order: the order of the array form and of the answer.
struct Profile {
  std::string id;
  std::string name;
  std::string host;
  std::uint16_t port = 0;
  std::string user;
  std::optional<std::string> key_path;
  bool has_secret = false;
  std::optional<std::string> protocol;
  std::optional<std::string> environment;
  std::optional<std::string> protection;
  std::optional<std::string> auth_method;
  std::optional<std::string> icon;
  std::optional<std::string> logo;
  std::optional<std::string> anchor;
  std::vector<Favorite> favorites;
  std::optional<std::string> scripts_path;
  std::vector<ScriptColor> script_colors;
  std::vector<std::string> script_order;
  std::vector<std::string> script_row_order;
  std::vector<ScriptEnv> script_env;
  std::vector<std::string> quick_commands;

  bool operator==(const Profile&) const = default;
};

}  // namespace velmar::profiles
