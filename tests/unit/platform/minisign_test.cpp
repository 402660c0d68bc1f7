/*
 * Checks release signatures end to end against signatures made by a real signer. A case starts
 * from a matching key file, signature file and release bytes, spoils one of them, then sends the
 * result through the same path: both texts are base64-wrapped, read back, and verified against a
 * streamed hash and the wanted version. Refusals arrive as exceptions, and their French text is
 * what tells one reason from another. The fixture must have written the release to disk first,
 * because the signer works from a path while the hash is taken from memory.
 */
#include "platform/updater/minisign.hpp"

#include "release_signing.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace velmar::platform {
namespace {

FileHash hash_of(std::string_view bytes) {
  FileHasher hasher;
  // In two pieces: the hash is taken as the bytes stream past.
  hasher.update(bytes.substr(0, bytes.size() / 2));
  hasher.update(bytes.substr(bytes.size() / 2));
  return hasher.finish();
}

// Replaces line `index` (0-based) of a signature file.
std::string with_line(const std::string& file, std::size_t index, const std::string& line) {
  // Splitting and joining again ends every line with a newline, even if the input's last line had
  // none. An `index` past the last line throws from `at` instead of quietly leaving the file
  // unchanged.
  std::vector<std::string> lines;
  std::stringstream in(file);
  for (std::string each; std::getline(in, each);) lines.push_back(each);
  lines.at(index) = line;
  std::string out;
  for (const auto& each : lines) out += each + "\n";
  return out;
}

// The same base64 line with one decoded byte changed.
std::string flip_byte(const std::string& line, std::size_t at) {
  std::string changed = line;
  // Swapping one alphabet letter for another keeps the line's length and keeps it decodable, so
  // the refusal comes from the signature check and not from the base64 or length checks.
  changed[at] = changed[at] == 'A' ? 'B' : 'A';
  return changed;
}

// Reads `index` + 1 lines and keeps the last one read, so index 3 gives the fourth line, the
// global signature.
std::string line_of(const std::string& file, std::size_t index) {
  std::stringstream in(file);
  std::string line;
  for (std::size_t i = 0; i <= index; ++i) std::getline(in, line);
  return line;
}

// Gives each test a fresh signer and the release on disk. The signer sits in an optional so that
// it is built only once the tool is known to be there.
class MinisignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp at once and the test body does not run, so nothing dereferences the
    // empty `signer_`.
    if (!test::minisign_available()) GTEST_SKIP() << "minisign is not installed";
    signer_.emplace();
    release_ = std::filesystem::path(::testing::TempDir()) / "velmar-release.bin";
    // These must be the same bytes the table hashes from `kRelease`; otherwise even the "good" row
    // would fail.
    test::write_whole_file(release_, kRelease);
  }
  void TearDown() override { std::filesystem::remove(release_); }

  static constexpr std::string_view kRelease = "#!/bin/sh\necho nouvelle version\n";
  std::optional<test::ReleaseSigner> signer_;
  std::filesystem::path release_;
};

// One way to spoil a valid set. `change` edits its text arguments in place, and it also gets the
// signer and the release path so that a row can sign the file again with another comment or form.
struct VerifierCase {
  const char* name;
  // Key file, signature file (both as text), the bytes checked, the version asked.
  std::function<void(std::string& key, std::string& signature, std::string& bytes, std::string& version,
                     const test::ReleaseSigner& signer, const std::filesystem::path& release)>
      change;
  const char* error;  // empty: verifies
};

TEST_F(MinisignTest, VerifierTable) {
  const std::vector<VerifierCase> cases{
      {"good", [](auto&...) {}, ""},
      {"other key id",
       [](std::string& key, auto&, auto&, auto&, auto&, auto&) {
         // A second signer has its own key, so the key file and the signature no longer name the
         // same key id.
         test::ReleaseSigner other;
         key = other.public_key_file();
       },
       "signature faite avec une autre clé"},
      {"a changed file byte", [](auto&, auto&, std::string& bytes, auto&...) { bytes[3] ^= 1; },
       "signature invalide : le fichier téléchargé n'est pas celui qui a été signé"},
      {"a changed trusted comment",
       [](auto&, std::string& signature, auto&...) {
         // The new comment still says version:2.0.0, so only the global signature over the comment
         // can give the change away, not the version check.
         signature = with_line(signature, 2, "trusted comment: version:2.0.0 file:velmar");
       },
       "signature invalide : le commentaire de confiance a été modifié"},
      {"a changed global signature",
       [](auto&, std::string& signature, auto&...) {
         signature = with_line(signature, 3, flip_byte(line_of(signature, 3), 10));
       },
       "signature invalide : le commentaire de confiance a été modifié"},
      {"legacy form",
       [](auto&, std::string& signature, auto&, auto&, const test::ReleaseSigner& signer, auto& release) {
         signature = signer.signature_file(release, "version:2.0.0", true);
       },
       "signature refusée : ancienne forme de minisign (Ed) ; seule la forme préhachée (ED) est acceptée"},
      {"version missing",
       [](auto&, std::string& signature, auto&, auto&, const test::ReleaseSigner& signer, auto& release) {
         // Here and in the next two rows the file is signed again with the right key. Both
         // signatures hold, and the version in the trusted comment is the only ground for refusal.
         signature = signer.signature_file(release, "timestamp:1700000000 file:velmar hashed");
       },
       "signature refusée : elle ne porte pas la version 2.0.0"},
      {"other version",
       [](auto&, std::string& signature, auto&, auto&, const test::ReleaseSigner& signer, auto& release) {
         signature = signer.signature_file(release, "version:1.0.0 file:velmar");
       },
       "signature refusée : elle ne porte pas la version 2.0.0"},
      {"version as a prefix only",
       [](auto&, std::string& signature, auto&, auto&, const test::ReleaseSigner& signer, auto& release) {
         // The wanted version must match as a whole: 2.0.0-rc.1 begins with 2.0.0 but is a
         // different release.
         signature = signer.signature_file(release, "version:2.0.0-rc.1");
       },
       "signature refusée : elle ne porte pas la version 2.0.0"},
      {"two lines only", [](auto&, std::string& signature, auto&...) { signature = signature.substr(0, signature.find('\n', signature.find('\n') + 1) + 1); },
       "signature illisible : quatre lignes sont attendues"},
      {"signature line not base64",
       [](auto&, std::string& signature, auto&...) { signature = with_line(signature, 1, "not*base64"); },
       "signature illisible : une ligne de signature n'est pas du base64"},
      {"signature line too short",
       [](auto&, std::string& signature, auto&...) { signature = with_line(signature, 1, "RUQAAAAA"); },
       "signature illisible : longueur de signature inattendue"},
      {"key file of one line", [](std::string& key, auto&...) { key = key.substr(0, key.find('\n') + 1); },
       "clé publique illisible : une ligne de commentaire puis la ligne de la clé sont attendues"},
      {"key line not a key",
       [](std::string& key, auto&...) { key = "untrusted comment: x\nRWQAAAAAAAAAAAAA\n"; },
       "clé publique illisible : ce n'est pas une clé Ed25519 de minisign"},
  };
  // Each row starts again from valid texts, so one row's change cannot leak into the next.
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    std::string key = signer_->public_key_file();
    std::string signature = signer_->signature_file(release_, "timestamp:1700000000 version:2.0.0 file:velmar");
    std::string bytes(kRelease);
    std::string version = "2.0.0";
    test_case.change(key, signature, bytes, version, *signer_, release_);
    std::string error;
    try {
      // C++ leaves open which argument is evaluated first. That does not matter here, since a row
      // spoils one input and so has one error to report.
      verify_minisign(read_minisign_key(test::base64_text(key)),
                      read_minisign_signature(test::base64_text(signature)), hash_of(bytes), version);
    } catch (const std::exception& failure) {
      error = failure.what();
    }
    // The empty case needs its own comparison: every string starts with "", so the prefix check
    // below would pass on any error.
    if (*test_case.error == '\0') {
      EXPECT_EQ(error, "");
    } else {
      // Comparing only the start leaves room for details after the expected text.
      EXPECT_TRUE(error.starts_with(test_case.error)) << error;
    }
  }
}

// Outside the fixture, so it runs even where minisign is not installed.
TEST(MinisignText, OuterBase64MustBeBase64) {
  EXPECT_THROW(read_minisign_key("pas du base64 !"), std::runtime_error);
  try {
    read_minisign_signature("%%%");
    // Reached only if the bad text was accepted. The try block is there because the message
    // matters, not just the throw.
    FAIL();
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "signature illisible : le texte du flux n'est pas du base64");
  }
}

}  // namespace
}  // namespace velmar::platform
