#pragma once
// The private key a key-mode connect offers: the file named by the profile or
// the first default key of ~/.ssh, read and decoded with its passphrase.
#include "runtime/secret_text.hpp"
#include "ssh/session/ssh_session.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace velmar::ssh {

// The key file to use, or the failure text: `key_missing` with the path as
// given, "Impossible de trouver le dossier home", or `no_key`.
std::variant<std::filesystem::path, std::string> select_private_key(const std::optional<std::string>& key_path,
                                                                    const std::optional<std::filesystem::path>& home);

// Key files are small; anything larger is no key (OpenSSH has the same bound).
inline constexpr std::size_t kPrivateKeyFileLimit = 1u << 20;

// The decoded key, or the `key_unreadable` text "{path} : {reason}". Only a regular file within the limit is
// read; a FIFO or device in its place is refused at once. It blocks on the disk and, for a passphrase, on the key
// derivation: callers run it on the pool for blocking work.
std::variant<std::shared_ptr<PrivateKey>, std::string> read_private_key(
    const std::filesystem::path& file, const std::optional<runtime::SecretText>& passphrase);

}  // namespace velmar::ssh
