#pragma once
// The credential store: entries of the Secret Service (libsecret over D-Bus),
// each found by a service name and an account. Every wait for the service is
// bounded, so a missing or stuck provider fails within seconds, never after
// the 25 s D-Bus time-out. There is no file fallback.
#include "runtime/secret_text.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmar::platform {

// The store's description of a failure ("Data is not UTF-8 encoded", the
// D-Bus error, the time-out). Never holds a secret.
class SecretStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The longest wait for one answer of the Secret Service. A prompt the
// service shows (to unlock a keyring) waits for the user instead, up to
// kSecretPromptBound.
inline constexpr std::chrono::milliseconds kSecretServiceAnswerBound{2000};
inline constexpr std::chrono::seconds kSecretPromptBound{120};

// Limits of an entry, the same on every platform.
inline constexpr std::size_t kAccountLimitBytes = 513;
inline constexpr std::size_t kSecretLimitUtf16Bytes = 2560;

// One entry, opened afresh for each use: a connection to the Secret Service
// with a session open. Not shared between threads.
class SecretStoreEntry {
 public:
  // Checks the account's limits, then connects. Fails with the store's
  // description when the account is refused or the service does not answer.
  static SecretStoreEntry open(std::string service, std::string account);

  SecretStoreEntry(SecretStoreEntry&&) noexcept;
  SecretStoreEntry& operator=(SecretStoreEntry&&) noexcept;
  ~SecretStoreEntry();

  // The stored secret (the empty text included), or nothing when no entry exists.
  std::optional<runtime::SecretText> read();
  // Creates or replaces the entry in the default keyring.
  void write(std::string_view secret, std::string_view label);
  // False when there was no entry.
  bool remove();

 private:
  struct Connection;
  explicit SecretStoreEntry(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> connection_;
};

}  // namespace velmar::platform
