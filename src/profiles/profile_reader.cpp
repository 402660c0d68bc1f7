/*
 * Turns one JSON value into a Profile. The shared record reader walks the object or array and
 * calls back with a member's index, and the switch here stores the value in the field for that
 * index. A single template serves both entry points: a mutable source has its texts moved out, a
 * const one is copied. A refusal leaves as an exception, so the half-filled record is dropped.
 */
#include "profiles/profile_reader.hpp"

#include "profiles/profile_sub_record_reader.hpp"
#include "profiles/record_reading.hpp"

#include <array>
#include <utility>

namespace velmar::profiles {
namespace {

using reading::JsonSource;

// A name's place here is both the case number in read_profile and its position in the array form,
// so this table and that switch change together. For example "host" stands third and is stored by
// case 2.
constexpr std::array<std::string_view, 21> kProfileMembers{
    "id",          "name",       "host",        "port",          "user",      "keyPath",      "hasSecret",
    "protocol",    "environment", "protection", "authMethod",    "icon",      "logo",         "anchor",
    "favorites",   "scriptsPath", "scriptColors", "scriptOrder", "scriptRowOrder", "scriptEnv", "quickCommands"};

// id, name, host, port and user are required, in that order.
constexpr reading::RecordShape kProfile{"Profile", kProfileMembers, 5};

// The nested readers' consuming form for a taken-over value, borrowing otherwise.
template <JsonSource J>
decltype(auto) pass_on(J& value) {
  if constexpr (std::is_const_v<J>) {
    return static_cast<const Json&>(value);
  } else {
    // A named reference is an lvalue, so without this cast the nested readers would pick their
    // copying overload.
    return std::move(value);
  }
}

template <JsonSource J>
Profile read_profile(J& value) {
  Profile profile;
  // Optional members that are absent are not visited and keep their defaults: no text, an empty
  // list, or false for `has_secret`.
  reading::read_record(value, kProfile, [&profile](std::size_t member, J& member_value) {
    switch (member) {
      case 0: profile.id = reading::text(member_value); break;
      case 1: profile.name = reading::text(member_value); break;
      case 2: profile.host = reading::text(member_value); break;
      case 3: profile.port = read_json<std::uint16_t>(member_value); break;
      case 4: profile.user = reading::text(member_value); break;
      case 5: profile.key_path = reading::optional_text(member_value); break;
      case 6: profile.has_secret = read_json<bool>(member_value); break;
      case 7: profile.protocol = reading::optional_text(member_value); break;
      case 8: profile.environment = reading::optional_text(member_value); break;
      case 9: profile.protection = reading::optional_text(member_value); break;
      case 10: profile.auth_method = reading::optional_text(member_value); break;
      case 11: profile.icon = reading::optional_text(member_value); break;
      case 12: profile.logo = reading::optional_text(member_value); break;
      case 13: profile.anchor = reading::optional_text(member_value); break;
      // Unlike the optional texts, a list member refuses null: it may be left out, but when
      // present it must be an array.
      case 14: profile.favorites = json_value_to_favorites(pass_on(member_value)); break;
      case 15: profile.scripts_path = reading::optional_text(member_value); break;
      case 16: profile.script_colors = json_value_to_script_colors(pass_on(member_value)); break;
      case 17: profile.script_order = reading::texts(member_value); break;
      case 18: profile.script_row_order = reading::texts(member_value); break;
      case 19: profile.script_env = json_value_to_script_envs(pass_on(member_value)); break;
      case 20: profile.quick_commands = reading::texts(member_value); break;
    }
  });
  return profile;
}

}  // namespace

// Here `value` is an lvalue of type Json, so texts are moved out as they are read. After a
// refusal, the members read before it may already have lost theirs.
Profile json_value_to_profile(Json&& value) { return read_profile(value); }
Profile json_value_to_profile(const Json& value) { return read_profile(value); }

}  // namespace velmar::profiles
