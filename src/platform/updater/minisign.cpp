/*
 * Turns base64 key and signature files into fixed-size structs, hashes a download piece by piece,
 * and checks the signatures and the version against them. The two readers do the format checks, so
 * verify_minisign gets fields of known length and compares contents only. A caller feeds the whole
 * file through one FileHasher, calls finish once, then passes that hash with the parsed key and
 * signature to verify_minisign. A refusal is always an exception whose text gives the reason.
 */
#include "platform/updater/minisign.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace velmar::platform {
namespace {

// FileHasher keeps the libsodium state in a raw 384-byte buffer, so its header needs no sodium.h.
// A larger state would be written past the buffer's end; this stops the build instead.
static_assert(sizeof(crypto_generichash_state) <= 384);

// sodium_init answers 1 when the library was already initialised, hence >= 0. The result is kept,
// so after a failure each later call throws too.
void sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("bibliothèque de signatures indisponible");
}

std::vector<std::uint8_t> decode_base64(std::string_view text, const char* ignored) {
  // Four characters carry three bytes, and the extra 3 covers a last incomplete group: 56
  // characters reserve 45 bytes, of which a key line fills 42.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, sodium_base642bin succeeds even when it stops early, so the end must be
  // compared to refuse trailing characters.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), ignored, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    throw std::runtime_error("base64 invalide");
  bytes.resize(length);
  return bytes;
}

// The views point into the caller's text, which must outlive them. A final newline adds no empty
// line, but a blank line in the middle counts as one.
std::vector<std::string_view> file_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A leftover carriage return would fail the strict base64 decoding of a line, or change the
    // trusted comment's signed bytes.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string file_text(std::string_view outer_base64) {
  auto bytes = decode_base64(outer_base64, " \t\r\n");
  return std::string(bytes.begin(), bytes.end());
}

std::string key_id_text(const std::array<std::uint8_t, 8>& id) {
  // minisign shows the id as a little-endian number in hex.
  std::string text;
  for (auto it = id.rbegin(); it != id.rend(); ++it) text += fmt::format("{:02X}", *it);
  return text;
}

// Compares whole words: "version:1.2.3" matches 1.2.3 but not 1.2, and "version: 1.2.3" does not
// match, since the blank ends the word.
bool names_version(std::string_view comment, std::string_view version) {
  constexpr std::string_view kTag = "version:";
  std::size_t at = 0;
  while (at < comment.size()) {
    while (at < comment.size() && (comment[at] == ' ' || comment[at] == '\t')) ++at;
    std::size_t end = at;
    while (end < comment.size() && comment[end] != ' ' && comment[end] != '\t') ++end;
    std::string_view word = comment.substr(at, end - at);
    if (word.starts_with(kTag) && word.substr(kTag.size()) == version) return true;
    at = end;
  }
  return false;
}

}  // namespace

MinisignKey read_minisign_key(std::string_view key_file_base64) {
  std::string text;
  try {
    text = file_text(key_file_base64);
  } catch (const std::exception&) {
    throw std::runtime_error("clé publique illisible : le texte configuré n'est pas du base64");
  }
  auto lines = file_lines(text);
  if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:"))
    throw std::runtime_error("clé publique illisible : une ligne de commentaire puis la ligne de la clé sont attendues");
  std::vector<std::uint8_t> bytes;
  try {
    bytes = decode_base64(lines[1], nullptr);
  } catch (const std::exception&) {
    throw std::runtime_error("clé publique illisible : la ligne de la clé n'est pas du base64");
  }
  // 42 bytes are 2 of algorithm, 8 of key id and 32 of key. The size is tested first, so the
  // indexing and copies below stay in range.
  if (bytes.size() != 42 || bytes[0] != 'E' || bytes[1] != 'd')
    throw std::runtime_error("clé publique illisible : ce n'est pas une clé Ed25519 de minisign");
  MinisignKey key;
  std::copy_n(bytes.begin() + 2, 8, key.key_id.begin());
  std::copy_n(bytes.begin() + 10, 32, key.public_key.begin());
  return key;
}

MinisignSignature read_minisign_signature(std::string_view signature_file_base64) {
  std::string text;
  try {
    text = file_text(signature_file_base64);
  } catch (const std::exception&) {
    throw std::runtime_error("signature illisible : le texte du flux n'est pas du base64");
  }
  auto lines = file_lines(text);
  constexpr std::string_view kTrusted = "trusted comment: ";
  if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") || !lines[2].starts_with(kTrusted))
    throw std::runtime_error(
        "signature illisible : quatre lignes sont attendues (commentaire, signature, commentaire de confiance, "
        "signature globale)");
  std::vector<std::uint8_t> signature;
  std::vector<std::uint8_t> global;
  try {
    signature = decode_base64(lines[1], nullptr);
    global = decode_base64(lines[3], nullptr);
  } catch (const std::exception&) {
    throw std::runtime_error("signature illisible : une ligne de signature n'est pas du base64");
  }
  // 74 bytes are 2 of algorithm, 8 of key id and 64 of signature; the global signature is 64 bytes
  // with no prefix.
  if (signature.size() != 74 || global.size() != 64)
    throw std::runtime_error("signature illisible : longueur de signature inattendue");
  if (signature[0] == 'E' && signature[1] == 'd')
    throw std::runtime_error(
        "signature refusée : ancienne forme de minisign (Ed) ; seule la forme préhachée (ED) est acceptée");
  if (signature[0] != 'E' || signature[1] != 'D')
    throw std::runtime_error("signature illisible : algorithme inconnu");
  MinisignSignature read;
  std::copy_n(signature.begin() + 2, 8, read.key_id.begin());
  std::copy_n(signature.begin() + 10, 64, read.signature.begin());
  // Kept byte for byte without its prefix, because the global signature covers exactly this text.
  read.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::copy_n(global.begin(), 64, read.global_signature.begin());
  return read;
}

FileHasher::FileHasher() {
  sodium_ready();
  // No key is used, and the output length given here must equal the one finish asks for.
  crypto_generichash_init(reinterpret_cast<crypto_generichash_state*>(state_.data()), nullptr, 0, kFileHashBytes);
}

void FileHasher::update(std::string_view bytes) {
  crypto_generichash_update(reinterpret_cast<crypto_generichash_state*>(state_.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Ends the hash state, so another file needs a new FileHasher.
FileHash FileHasher::finish() {
  FileHash hash{};
  crypto_generichash_final(reinterpret_cast<crypto_generichash_state*>(state_.data()), hash.data(), hash.size());
  return hash;
}

void verify_minisign(const MinisignKey& key, const MinisignSignature& signature, const FileHash& file_hash,
                     std::string_view version) {
  sodium_ready();
  // The id only tells which key was used, so a mismatch gets a clearer message than a failed
  // verification; the proof comes from the checks below.
  if (signature.key_id != key.key_id)
    throw std::runtime_error(fmt::format("signature faite avec une autre clé ({} au lieu de {})",
                                         key_id_text(signature.key_id), key_id_text(key.key_id)));
  if (crypto_sign_verify_detached(signature.signature.data(), file_hash.data(), file_hash.size(),
                                  key.public_key.data()) != 0)
    throw std::runtime_error("signature invalide : le fichier téléchargé n'est pas celui qui a été signé");
  // The global signature covers the 64 bare signature bytes followed by the comment, without
  // algorithm or key id: a 20-byte comment makes 84 bytes.
  std::vector<unsigned char> signed_comment(signature.signature.begin(), signature.signature.end());
  signed_comment.insert(signed_comment.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), signed_comment.data(), signed_comment.size(),
                                  key.public_key.data()) != 0)
    throw std::runtime_error("signature invalide : le commentaire de confiance a été modifié");
  // Comes last because the comment can be relied on only once the global signature holds.
  if (!names_version(signature.trusted_comment, version))
    throw std::runtime_error(fmt::format("signature refusée : elle ne porte pas la version {} (« {} »)", version,
                                         signature.trusted_comment));
}

}  // namespace velmar::platform
