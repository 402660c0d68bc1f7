#pragma once
// The one reader that turns a JSON value into a Profile, for the stored list
// and for the `profile` argument alike. Refusals are JsonReadError with the
// reader's wording ("missing field `host`", "invalid value: integer `70000`,
// expected u16", ...); no partial record is ever given.
#include "profiles/profile_record.hpp"
#include "runtime/json_read.hpp"

namespace velmar::profiles {

// Takes the value over: its texts and lists are moved into the record.
Profile json_value_to_profile(Json&& value);
// Leaves the value as it is and copies.
Profile json_value_to_profile(const Json& value);

}  // namespace velmar::profiles

namespace velmar {

// The `profile` argument of a command, borrowed from the request.
template <>
struct JsonReader<profiles::Profile> {
  static profiles::Profile read(const Json& value) { return profiles::json_value_to_profile(value); }
};

}  // namespace velmar
