/*
 * Finds the key file for a connection and decodes it in memory. select_private_key settles only
 * the path; read_private_key then opens that file, reads it within a size bound, checks its
 * encoding and has libssh decode it. The failures they detect come back as the string alternative
 * of the variant.
 */
#include "ssh/private_key.hpp"

#include "platform/unique_fd.hpp"
#include "runtime/coded_error.hpp"
#include "runtime/os_error.hpp"
#include "runtime/regular_file.hpp"
#include "runtime/secret_text.hpp"
#include "text/paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <libssh/libssh.h>
#include <unicode/utf8.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

namespace velmar::ssh {

namespace fs = std::filesystem;

std::variant<fs::path, std::string> select_private_key(const std::optional<std::string>& key_path,
                                                       const std::optional<fs::path>& home) {
  // With an error code given, exists() answers false instead of throwing, so a path that cannot be
  // examined counts as missing.
  std::error_code ignored;
  if (key_path) {
    fs::path candidate = text::expand_home(*key_path, home);
    if (!candidate.empty() && fs::exists(candidate, ignored)) return candidate;
    // A named key that is missing does not fall back to the default ones, which could offer the
    // server a key the user did not choose.
    return runtime::coded_error("key_missing", *key_path);
  }
  if (!home) return std::string("Impossible de trouver le dossier home");
  // The order is the preference: with id_rsa and id_ecdsa both present, id_rsa is taken.
  for (const char* name : {"id_ed25519", "id_rsa", "id_ecdsa"}) {
    fs::path candidate = *home / ".ssh" / name;
    if (fs::exists(candidate, ignored)) return candidate;
  }
  return runtime::coded_error("no_key");
}

namespace {

bool is_valid_utf8(std::string_view text) {
  // U8_NEXT is used with 32-bit indices; the cast loses nothing because the caller has already
  // bounded the text to 1 MiB.
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(text.size());
  while (i < length) {
    UChar32 c;
    U8_NEXT(text.data(), i, length, c);
    // U8_NEXT gives a negative code point for an ill-formed sequence, such as a lone 0xFF byte.
    if (c < 0) return false;
  }
  return true;
}

}  // namespace

std::variant<std::shared_ptr<PrivateKey>, std::string> read_private_key(
    const fs::path& file, const std::optional<runtime::SecretText>& passphrase) {
  auto failure = [&file](std::string_view reason) {
    return runtime::key_unreadable_error(fmt::format("{} : {}", file.string(), reason));
  };
  auto os_failure = [&failure](int code) { return failure(runtime::os_error_text(code)); };
  // A FIFO planted in the key's place must not hold the connect; only a regular file is read.
  struct stat status {};
  platform::UniqueFd fd;
  try {
    fd.reset(runtime::open_regular_for_reading(file.string(), status, O_NOCTTY));
  } catch (const runtime::RegularFileRefusal& refusal) {
    return failure(runtime::refusal_text(refusal));
  }
  if (status.st_size > static_cast<off_t>(kPrivateKeyFileLimit))
    return failure(fmt::format("fichier trop grand pour une clé (plus de {} Kio)", kPrivateKeyFileLimit >> 10));

  // One byte more than the limit, so that a file that grew after the size check is noticed:
  // 1048577 bytes read fill the buffer and fail the second size test, while exactly 1048576 pass.
  std::string bytes(kPrivateKeyFileLimit + 1, '\0');
  std::size_t length = 0;
  while (length < bytes.size()) {
    ssize_t count = ::read(fd.get(), bytes.data() + length, bytes.size() - length);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      // Saved first, since the wipe may change errno before the message is made.
      int code = errno;
      runtime::wipe_text(bytes);
      return os_failure(code);
    }
    if (count == 0) break;
    length += static_cast<std::size_t>(count);
  }
  bytes.resize(length);
  runtime::SecretText text(std::move(bytes));  // the buffer is wiped however this ends
  if (text.size() > kPrivateKeyFileLimit)
    return failure(fmt::format("fichier trop grand pour une clé (plus de {} Kio)", kPrivateKeyFileLimit >> 10));
  if (!is_valid_utf8(text.view())) return failure("le fichier n'est pas du texte UTF-8");
  ssh_key key = nullptr;
  // An empty passphrase counts as none, which also decides the failure text below. No callback is
  // given to libssh, so it has no way to ask for one.
  const char* secret = passphrase && !passphrase->empty() ? passphrase->c_str() : nullptr;
  int rc = ssh_pki_import_privkey_base64(text.c_str(), secret, nullptr, nullptr, &key);
  if (rc != SSH_OK || key == nullptr) {
    if (secret == nullptr) return failure("clé chiffrée sans phrase secrète, ou clé endommagée");
    return failure("phrase secrète incorrecte, ou clé endommagée");
  }
  return std::make_shared<PrivateKey>(key);
}

}  // namespace velmar::ssh
