#include "profiles/profile_commands.hpp"

#include "text/listing_order.hpp"
#include "profiles/profile_secrets.hpp"
#include "profiles/profile_store.hpp"
#include "profiles/profile_writer.hpp"
#include "runtime/command_error.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace velmar::profiles {
namespace {

platform::SecretStoreEntry open_or_fail(const std::string& id) {
  try {
    return open_profile_credential(id);
  } catch (const platform::SecretStoreError& error) {
    throw CommandError(fmt::format("Accès au trousseau impossible : {}", error.what()));
  }
}

void write_or_fail(platform::SecretStoreEntry& entry, const std::string& id, std::string_view secret) {
  try {
    entry.write(secret, profile_secret_label(id));
  } catch (const platform::SecretStoreError& error) {
    throw CommandError(fmt::format("Écriture dans le trousseau impossible : {}", error.what()));
  }
}

// A failed delete, no entry included, changes nothing for the caller.
void remove_quietly(platform::SecretStoreEntry& entry) {
  try {
    entry.remove();
  } catch (const platform::SecretStoreError&) {
  }
}

// The secret under `from`, or nothing when there is none or it cannot be read.
std::optional<runtime::SecretText> secret_to_migrate(const std::string& from) {
  try {
    return read_profile_secret(from);
  } catch (const CommandError&) {
    return std::nullopt;
  }
}

bool stored_has_secret(const std::string& id) {
  auto stored = load_profiles();
  auto found = std::find_if(stored.begin(), stored.end(), [&id](const Profile& profile) { return profile.id == id; });
  return found != stored.end() && found->has_secret;
}

void remove_profiles_with_id(std::vector<Profile>& profiles, const std::string& id) {
  std::erase_if(profiles, [&id](const Profile& profile) { return profile.id == id; });
}

// Settles the credential store for a save and answers the `hasSecret` it leaves.
bool settle_secret(const std::string& id, std::optional<runtime::SecretText>& secret,
                   const std::optional<std::string>& migrate_secret_from) {
  if (secret && !secret->empty()) {
    auto entry = open_or_fail(id);
    write_or_fail(entry, id, secret->view());
    return true;
  }
  if (secret) {
    auto entry = open_or_fail(id);
    remove_quietly(entry);
    return false;
  }
  if (migrate_secret_from && *migrate_secret_from != id) {
    if (auto moved = secret_to_migrate(*migrate_secret_from)) {
      // The old entry stays until its profile is deleted.
      auto entry = open_or_fail(id);
      write_or_fail(entry, id, moved->view());
      return true;
    }
  }
  return stored_has_secret(id);
}

}  // namespace

Json profiles_list() { return profile_list_to_json(load_profiles()); }

Json profiles_set_aside_answer() {
  auto aside = profiles_set_aside();
  if (!aside) return Json(nullptr);
  return Json{{"file", aside->string()}};
}

Json profile_save(Profile profile, std::optional<runtime::SecretText> secret,
                  const std::optional<std::string>& migrate_secret_from) {
  const std::string id = profile.id;
  bool has_secret = settle_secret(id, secret, migrate_secret_from);
  secret.reset();

  auto profiles = load_profiles();
  remove_profiles_with_id(profiles, id);
  profile.has_secret = has_secret;
  profiles.push_back(std::move(profile));
  // Stable: the profile saved last comes last among equal names.
  if (profiles.size() >= 2) text::sort_profiles_by_name(profiles);
  save_profiles(profiles);
  return profile_list_to_json(profiles);
}

Json profile_delete(const std::string& id) {
  // The list first: a save that fails leaves the profile with its secret, never a profile without one.
  auto profiles = load_profiles();
  remove_profiles_with_id(profiles, id);
  save_profiles(profiles);
  try {
    auto entry = open_profile_credential(id);
    remove_quietly(entry);
  } catch (const platform::SecretStoreError&) {
    // Not reachable: the profile is gone all the same.
  }
  return profile_list_to_json(profiles);
}

}  // namespace velmar::profiles
