#include "ssh/private_key.hpp"

#include "ssh/coded_error.hpp"

#include <libssh/libssh.h>
#include <unicode/utf8.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace velmar::ssh {

namespace fs = std::filesystem;

std::string expand_home(const std::string& path, const std::optional<fs::path>& home) {
  if (path.size() < 2 || path.compare(0, 2, "~/") != 0 || !home) return path;
  return (*home / path.substr(2)).string();
}

std::variant<fs::path, std::string> select_private_key(const std::optional<std::string>& key_path,
                                                       const std::optional<fs::path>& home) {
  std::error_code ignored;
  if (key_path) {
    fs::path candidate = expand_home(*key_path, home);
    if (!candidate.empty() && fs::exists(candidate, ignored)) return candidate;
    return coded_error("key_missing", *key_path);
  }
  if (!home) return std::string("Impossible de trouver le dossier home");
  for (const char* name : {"id_ed25519", "id_rsa", "id_ecdsa"}) {
    fs::path candidate = *home / ".ssh" / name;
    if (fs::exists(candidate, ignored)) return candidate;
  }
  return coded_error("no_key");
}

namespace {

bool is_valid_utf8(const std::string& text) {
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(text.size());
  while (i < length) {
    UChar32 c;
    U8_NEXT(text.data(), i, length, c);
    if (c < 0) return false;
  }
  return true;
}

}  // namespace

std::variant<std::shared_ptr<PrivateKey>, std::string> read_private_key(const fs::path& file,
                                                                        const std::optional<std::string>& passphrase) {
  auto failure = [&file](std::string_view reason) {
    return key_unreadable_error(fmt::format("{} : {}", file.string(), reason));
  };
  std::error_code ignored;
  if (fs::is_directory(file, ignored)) return failure(fmt::format("{} (os error {})", std::strerror(EISDIR), EISDIR));
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    int code = errno;
    return failure(fmt::format("{} (os error {})", std::strerror(code), code));
  }
  std::ostringstream contents;
  contents << in.rdbuf();
  std::string text = contents.str();
  if (!is_valid_utf8(text)) return failure("le fichier n'est pas du texte UTF-8");
  ssh_key key = nullptr;
  const char* secret = passphrase && !passphrase->empty() ? passphrase->c_str() : nullptr;
  int rc = ssh_pki_import_privkey_base64(text.c_str(), secret, nullptr, nullptr, &key);
  std::fill(text.begin(), text.end(), '\0');
  if (rc != SSH_OK || key == nullptr) {
    if (secret == nullptr) return failure("clé chiffrée sans phrase secrète, ou clé endommagée");
    return failure("phrase secrète incorrecte, ou clé endommagée");
  }
  return std::make_shared<PrivateKey>(key);
}

}  // namespace velmar::ssh
