#pragma once
// minisign signatures of releases, prehashed form only: Ed25519 over the file's BLAKE2b-512, and a global
// signature over that signature and the trusted comment. The trusted comment must name the release's version, so
// an older signed build offered under a newer number is refused.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmar::platform {

inline constexpr std::size_t kFileHashBytes = 64;
using FileHash = std::array<std::uint8_t, kFileHashBytes>;

struct MinisignKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};
};

struct MinisignSignature {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The public key file (a comment line, then the key line), given whole in base64 as it is configured.
// Throws std::runtime_error with the reason.
MinisignKey read_minisign_key(std::string_view key_file_base64);
// The signature file (four lines), given whole in base64 as the feed carries it.
MinisignSignature read_minisign_signature(std::string_view signature_file_base64);

// Hashes a file's bytes as they stream past.
class FileHasher {
 public:
  FileHasher();
  void update(std::string_view bytes);
  FileHash finish();

 private:
  alignas(64) std::array<unsigned char, 384> state_{};
};

// Throws std::runtime_error with the reason when the signature does not hold for that file and version.
void verify_minisign(const MinisignKey& key, const MinisignSignature& signature, const FileHash& file_hash,
                     std::string_view version);

}  // namespace velmar::platform
