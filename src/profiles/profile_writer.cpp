/*
 * Builds the JSON form of profiles from the bottom up: helpers convert optional texts and lists,
 * the sub-record functions use them, and profile_to_json assembles the whole. The same conversion
 * serves the command answers and the stored list. Member names must match the tables in the
 * readers, which read the stored list back.
 */
#include "profiles/profile_writer.hpp"

namespace velmar::profiles {
namespace {

// Null and the empty text stay distinct, so a text that was absent is still absent once the stored
// list is read back.
Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

Json texts(const std::vector<std::string>& list) {
  // Starting from an explicit array makes an empty list come out as []. A default-constructed
  // value would stay null, which the readers refuse for a list.
  Json array = Json::array();
  for (const auto& text : list) array.push_back(text);
  return array;
}

// Used at three depths: the profile list, the record lists inside a profile, and the `vars` inside
// a script environment.
template <class Record, class ToJson>
Json records(const std::vector<Record>& list, ToJson to_json) {
  Json array = Json::array();
  for (const auto& record : list) array.push_back(to_json(record));
  return array;
}

Json favorite_to_json(const Favorite& favorite) {
  Json object = Json::object();
  object["path"] = favorite.path;
  object["label"] = favorite.label;
  object["icon"] = optional_text(favorite.icon);
  return object;
}

Json script_color_to_json(const ScriptColor& color) {
  Json object = Json::object();
  object["folder"] = color.folder;
  object["tone"] = color.tone;
  return object;
}

Json script_var_to_json(const ScriptVar& variable) {
  Json object = Json::object();
  object["name"] = variable.name;
  object["value"] = variable.value;
  return object;
}

Json script_env_to_json(const ScriptEnv& environment) {
  Json object = Json::object();
  object["path"] = environment.path;
  object["vars"] = records(environment.vars, script_var_to_json);
  return object;
}

}  // namespace

Json profile_to_json(const Profile& profile) {
  // The order of these assignments gives the answer its declared member order, so a new member
  // belongs at its declared place and in the reader's table too.
  Json object = Json::object();
  object["id"] = profile.id;
  object["name"] = profile.name;
  object["host"] = profile.host;
  object["port"] = profile.port;
  object["user"] = profile.user;
  object["keyPath"] = optional_text(profile.key_path);
  object["hasSecret"] = profile.has_secret;
  object["protocol"] = optional_text(profile.protocol);
  object["environment"] = optional_text(profile.environment);
  object["protection"] = optional_text(profile.protection);
  object["authMethod"] = optional_text(profile.auth_method);
  object["icon"] = optional_text(profile.icon);
  object["logo"] = optional_text(profile.logo);
  object["anchor"] = optional_text(profile.anchor);
  object["favorites"] = records(profile.favorites, favorite_to_json);
  object["scriptsPath"] = optional_text(profile.scripts_path);
  object["scriptColors"] = records(profile.script_colors, script_color_to_json);
  object["scriptOrder"] = texts(profile.script_order);
  object["scriptRowOrder"] = texts(profile.script_row_order);
  object["scriptEnv"] = records(profile.script_env, script_env_to_json);
  object["quickCommands"] = texts(profile.quick_commands);
  return object;
}

Json profile_list_to_json(const std::vector<Profile>& profiles) { return records(profiles, profile_to_json); }

std::string serialize_profile_list(const std::vector<Profile>& profiles) {
  // An indent of -1 gives the compact form, and false leaves non-ASCII characters unescaped. With
  // `replace`, invalid UTF-8 in a text becomes U+FFFD, where the default handler would throw.
  return profile_list_to_json(profiles).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace velmar::profiles
