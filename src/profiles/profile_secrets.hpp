#pragma once
// A profile's secret (password or key passphrase) in the credential store:
// service `app.velmar`, account the profile's id. Never in the profile
// record, "profiles.json", a log line or an error text.
#include "platform/secret_store.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace velmar::profiles {

inline constexpr std::string_view kSecretService = "app.velmar";

// Answered instead of the read failure when the store's description says the
// keychain refused access ("not correct", "-25293").
extern const std::string_view kKeychainHint;

// Opens the entry of profile `id`. Throws platform::SecretStoreError with the
// store's description; callers report it as "Accès au trousseau impossible : {}".
platform::SecretStoreEntry open_profile_credential(std::string_view id);

// The label a keyring manager shows for the entry.
std::string profile_secret_label(std::string_view id);

// The secret stored for profile `id` (the empty text included), or nothing
// when none is stored. Throws CommandError with "Accès au trousseau impossible
// : {}", "Lecture du trousseau impossible : {}" or the keychain hint. Blocks
// the calling thread for the store's answer, which is bounded; safe from any
// thread. Used by `profile_save` and by the SSH and FTP connects.
std::optional<runtime::SecretText> read_profile_secret(std::string_view id);

// What a failed read answers, given the store's description.
std::string secret_read_failure_text(std::string_view description);

}  // namespace velmar::profiles
