#pragma once
// The synchronous commands of the saved profiles. Each answers the whole
// list (compact, members in declared order) or throws CommandError with its
// French text. The credential store is always settled before the list is
// loaded and saved; nothing is rolled back.
#include "runtime/secret_text.hpp"
#include "profiles/profile_reader.hpp"  // the `profile` argument's reader
#include "runtime/json_read.hpp"

#include <optional>
#include <string>

namespace velmar::profiles {

// The list as stored, unsorted.
Json profiles_list();

// {"file": path} when the profiles file did not load and was kept aside
// under that path at start, else null.
Json profiles_set_aside_answer();

// Creates or replaces the profile with `profile.id`, settles its secret and
// `hasSecret` (a non-empty `secret` is written, an empty one deletes the entry,
// none keeps it, or moves it from `migrate_secret_from`), and answers the list
// sorted by name.
Json profile_save(Profile profile, std::optional<runtime::SecretText> secret,
                  const std::optional<std::string>& migrate_secret_from);

// Removes the profile and its secret; answers the rest in stored order.
Json profile_delete(const std::string& id);

}  // namespace velmar::profiles
