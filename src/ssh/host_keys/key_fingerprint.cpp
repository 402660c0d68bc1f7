/*
 * Hashes a public-key blob and renders the digest as the text that check_plain_host_key compares
 * exactly with the fingerprint the user confirmed.
 */
#include "ssh/host_keys/key_fingerprint.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace velmar::ssh {

std::string fingerprint_sha256(std::span<const std::uint8_t> blob) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  if (EVP_Digest(blob.data(), blob.size(), digest, &digest_size, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 indisponible");
  // 32 bytes give 44 characters with one "=" of padding, which OpenSSH leaves out.
  unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  // EVP_EncodeBlock also writes a terminating NUL that its result does not count, hence the
  // buffer's extra byte.
  int length = EVP_EncodeBlock(encoded, digest, static_cast<int>(digest_size));
  std::string text(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
  while (!text.empty() && text.back() == '=') text.pop_back();
  return "SHA256:" + text;
}

}  // namespace velmar::ssh
