#pragma once
// OpenSSH's SHA-256 fingerprint of a public key, the form shown to the user and sent back to accept a new key.
#include <cstdint>
#include <span>
#include <string>

namespace velmar::ssh {

// "SHA256:" and the unpadded standard base64 of the SHA-256 of the public-key blob (always 43 characters).
std::string fingerprint_sha256(std::span<const std::uint8_t> blob);

}  // namespace velmar::ssh
