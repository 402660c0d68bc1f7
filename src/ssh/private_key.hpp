#pragma once
// The private key a key-mode connect offers: the file named by the profile or
// the first default key of ~/.ssh, read and decoded with its passphrase.
#include "ssh/session/ssh_session.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace velmar::ssh {

// "~/" followed by the rest, in the home folder; anything else unchanged.
std::string expand_home(const std::string& path, const std::optional<std::filesystem::path>& home);

// The key file to use, or the failure text: `key_missing` with the path as
// given, "Impossible de trouver le dossier home", or `no_key`.
std::variant<std::filesystem::path, std::string> select_private_key(const std::optional<std::string>& key_path,
                                                                    const std::optional<std::filesystem::path>& home);

// The decoded key, or the `key_unreadable` text "{path} : {reason}".
std::variant<std::shared_ptr<PrivateKey>, std::string> read_private_key(const std::filesystem::path& file,
                                                                        const std::optional<std::string>& passphrase);

}  // namespace velmar::ssh
