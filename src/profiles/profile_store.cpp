/*
 * Loads and saves the profile list as one JSON array under a single key of the key-value store.
 * Each function gets the store through open_store, which rewords an opening failure. Loading then
 * passes through the profile reader and saving through the writer.
 */
#include "profiles/profile_store.hpp"

#include "platform/kv_store.hpp"
#include "profiles/profile_reader.hpp"
#include "profiles/profile_writer.hpp"
#include "runtime/command_error.hpp"

#include <fmt/format.h>

#include <memory>

namespace velmar::profiles {
namespace {

std::shared_ptr<platform::KvStore> open_store() {
  try {
    return platform::get_or_load_store(kProfilesFile);
  } catch (const platform::KvStoreError& error) {
    throw CommandError(fmt::format("Ouverture du store impossible : {}", error.what()));
  }
}

}  // namespace

std::vector<Profile> load_profiles() {
  std::optional<Json> stored = open_store()->get(std::string(kProfilesKey));
  if (!stored) return {};
  std::vector<Profile> profiles;
  // One unreadable profile fails the whole load. If it were skipped instead, the next command that
  // loads, changes and saves the list would erase it from the store.
  try {
    if (!stored->is_array()) throw_invalid_type(*stored, "a sequence");
    profiles.reserve(stored->size());
    // The copy is ours: its texts move into the records.
    for (Json& element : *stored) profiles.push_back(json_value_to_profile(std::move(element)));
  } catch (const JsonReadError& error) {
    throw CommandError(fmt::format("Profils illisibles : {}", error.what()));
  }
  return profiles;
}

std::optional<std::filesystem::path> profiles_set_aside() { return open_store()->set_aside(); }

void save_profiles(const std::vector<Profile>& profiles) {
  auto store = open_store();
  // Set before save_now, which writes out what the store holds at that moment.
  store->set(std::string(kProfilesKey), profile_list_to_json(profiles));
  try {
    store->save_now();
  } catch (const platform::KvStoreError& error) {
    throw CommandError(fmt::format("Écriture du store impossible : {}", error.what()));
  }
}

}  // namespace velmar::profiles
