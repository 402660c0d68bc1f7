/*
 * Reads the lists nested in a profile: favourites, script colours and script environments. A list
 * reader hands its elements one by one to a record reader, which lets read_record match the
 * members and stores each value by index. Script environments go one level deeper, as their `vars`
 * member is itself a list of records. The two overloads of a public reader differ only in
 * constness, which decides between moving and copying.
 */
#include "profiles/profile_sub_record_reader.hpp"

#include "profiles/record_reading.hpp"

#include <array>

namespace velmar::profiles {
namespace {

using reading::JsonSource;
using reading::RecordShape;

// The order of names sets the case numbers in the readers below and the positions of the array
// form: ["/var", "Logs"] reads as path "/var" and label "Logs".
constexpr std::array<std::string_view, 3> kFavoriteMembers{"path", "label", "icon"};
constexpr std::array<std::string_view, 2> kScriptColorMembers{"folder", "tone"};
constexpr std::array<std::string_view, 2> kScriptEnvMembers{"path", "vars"};
constexpr std::array<std::string_view, 2> kScriptVarMembers{"name", "value"};

// The last number counts the leading members that must be present. A favourite needs two of its
// three, so `icon` may be left out; the other records need both of theirs.
constexpr RecordShape kFavorite{"Favorite", kFavoriteMembers, 2};
constexpr RecordShape kScriptColor{"ScriptColor", kScriptColorMembers, 2};
constexpr RecordShape kScriptEnv{"ScriptEnv", kScriptEnvMembers, 2};
constexpr RecordShape kScriptVar{"ScriptVar", kScriptVarMembers, 2};

template <JsonSource J>
Favorite read_favorite(J& value) {
  Favorite favorite;
  // Cases need not run in numeric order: object members arrive sorted by name, so `icon` (2) comes
  // before `label` (1) and `path` (0). No case may rely on another having run.
  reading::read_record(value, kFavorite, [&favorite](std::size_t member, J& member_value) {
    switch (member) {
      case 0: favorite.path = reading::text(member_value); break;
      case 1: favorite.label = reading::text(member_value); break;
      case 2: favorite.icon = reading::optional_text(member_value); break;
    }
  });
  return favorite;
}

template <JsonSource J>
ScriptColor read_script_color(J& value) {
  ScriptColor color;
  // An array that is too short is refused only after its elements are read: ["bin"] stores the
  // folder, then fails on its length, and the exception discards the colour.
  reading::read_record(value, kScriptColor, [&color](std::size_t member, J& member_value) {
    switch (member) {
      case 0: color.folder = reading::text(member_value); break;
      case 1: color.tone = reading::text(member_value); break;
    }
  });
  return color;
}

template <JsonSource J>
ScriptVar read_script_var(J& value) {
  ScriptVar variable;
  reading::read_record(value, kScriptVar, [&variable](std::size_t member, J& member_value) {
    switch (member) {
      case 0: variable.name = reading::text(member_value); break;
      case 1: variable.value = reading::text(member_value); break;
    }
  });
  return variable;
}

template <JsonSource J>
std::vector<ScriptVar> read_script_vars(J& value) {
  // The lambda is needed because a bare template name cannot be passed as the callable. Its J&
  // parameter keeps the elements as const or as mutable as the list.
  return reading::list(value, [](J& element) { return read_script_var(element); });
}

template <JsonSource J>
ScriptEnv read_script_env(J& value) {
  ScriptEnv environment;
  reading::read_record(value, kScriptEnv, [&environment](std::size_t member, J& member_value) {
    switch (member) {
      case 0: environment.path = reading::text(member_value); break;
      // An empty array is accepted here, while null or a missing `vars` is refused.
      case 1: environment.vars = read_script_vars(member_value); break;
    }
  });
  return environment;
}

}  // namespace

std::vector<Favorite> json_value_to_favorites(Json&& value) {
  return reading::list(value, [](Json& element) { return read_favorite(element); });
}
std::vector<Favorite> json_value_to_favorites(const Json& value) {
  return reading::list(value, [](const Json& element) { return read_favorite(element); });
}

std::vector<ScriptColor> json_value_to_script_colors(Json&& value) {
  return reading::list(value, [](Json& element) { return read_script_color(element); });
}
std::vector<ScriptColor> json_value_to_script_colors(const Json& value) {
  return reading::list(value, [](const Json& element) { return read_script_color(element); });
}

std::vector<ScriptEnv> json_value_to_script_envs(Json&& value) {
  return reading::list(value, [](Json& element) { return read_script_env(element); });
}
std::vector<ScriptEnv> json_value_to_script_envs(const Json& value) {
  return reading::list(value, [](const Json& element) { return read_script_env(element); });
}

std::vector<ScriptVar> json_value_to_script_vars(Json&& value) { return read_script_vars(value); }
std::vector<ScriptVar> json_value_to_script_vars(const Json& value) { return read_script_vars(value); }

}  // namespace velmar::profiles
