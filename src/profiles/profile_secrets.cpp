/*
 * Opens, labels and reads a profile's credential entry, and words the failures of a read for the
 * user. Opening lets the store's own exception through, so a caller can handle it in its own way.
 * Reading goes through the same opening but turns the failure of either stage into a CommandError.
 */
#include "profiles/profile_secrets.hpp"

#include "runtime/command_error.hpp"

#include <fmt/format.h>

namespace velmar::profiles {

// Three gaps of exactly 22 spaces, as the text has always been shown.
const std::string_view kKeychainHint =
    "Le trousseau macOS a refusé l'accès. Après une mise à jour                      de Velmar, macOS redemande "
    "l'autorisation : retente, et dans                      la boîte du trousseau tape le mot de passe de ta "
    "session Mac                      (pas celui du serveur), puis « Toujours autoriser ».";

platform::SecretStoreEntry open_profile_credential(std::string_view id) {
  return platform::SecretStoreEntry::open(std::string(kSecretService), std::string(id));
}

std::string profile_secret_label(std::string_view id) { return fmt::format("Velmar : {}", id); }

std::string secret_read_failure_text(std::string_view description) {
  // A substring test, so a description such as "error -25293" gives the hint alone and the
  // description itself is dropped.
  if (description.find("not correct") != std::string_view::npos ||
      description.find("-25293") != std::string_view::npos)
    return std::string(kKeychainHint);
  return fmt::format("Lecture du trousseau impossible : {}", description);
}

std::optional<runtime::SecretText> read_profile_secret(std::string_view id) {
  // Optional so that the entry can be opened inside the first try and still be in scope for the
  // second, which keeps the two failure texts apart.
  std::optional<platform::SecretStoreEntry> entry;
  try {
    entry.emplace(open_profile_credential(id));
  } catch (const platform::SecretStoreError& error) {
    throw CommandError(fmt::format("Accès au trousseau impossible : {}", error.what()));
  }
  try {
    return entry->read();
  } catch (const platform::SecretStoreError& error) {
    throw CommandError(secret_read_failure_text(error.what()));
  }
}

}  // namespace velmar::profiles
