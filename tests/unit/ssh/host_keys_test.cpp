/*
 * Checks the verdicts of host key verification, and the learning of new keys, against known_hosts
 * files written for each test. The keys, their fingerprints and some hashed entries come from
 * ssh-keygen, which must be installed, so the expectations rest on OpenSSH and not on the code
 * under test. A typical case expands a file template, builds a verifier for a host and port,
 * presents a key, then compares the verdict, its line number and what the verifier's one-time
 * slots hold. Keys are shared by the whole suite, while every test gets a folder of its own.
 */
#include "ssh/host_keys/host_key_verifier.hpp"
#include "ssh/host_keys/key_fingerprint.hpp"
#include "ssh/host_keys/known_hosts.hpp"

#include "profile_test_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

namespace velmar::ssh {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// Runs the command through the shell and returns its standard output; standard error is not
// captured. A non-zero exit status marks the test as failed but still returns what was read, so
// callers go on with that output.
std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  while (std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, count);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return output;
}

std::vector<std::uint8_t> base64_bytes(const std::string& text) {
  std::vector<std::uint8_t> bytes(text.size());
  int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                               static_cast<int>(text.size()));
  EXPECT_GE(length, 0) << text;
  // EVP_DecodeBlock returns 3 bytes for every 4 digits and counts padding as zero bytes, so one
  // byte is cut for each "=". "Zg==" decodes to 3 bytes, of which 1 remains.
  bytes.resize(static_cast<std::size_t>(length) - static_cast<std::size_t>(std::count(text.begin(), text.end(), '=')));
  return bytes;
}

std::string base64_text(const std::vector<std::uint8_t>& bytes) {
  // Four digits for each started group of 3 bytes, plus one for the NUL that EVP_EncodeBlock
  // writes but does not count. A 20-byte salt takes 4 * 7 + 1 = 29, and the text is then cut to
  // 28.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  text.resize(static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                                       static_cast<int>(bytes.size()))));
  return text;
}

// "|1|salt|hash" for a name, as OpenSSH hashes it.
std::string hashed_name(const std::string& name, const std::vector<std::uint8_t>& salt) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // The salt is the HMAC key and the name is the message. The name is hashed exactly as given, so
  // templates must spell it in lower case for the lookup to find it.
  HMAC(EVP_sha1(), salt.data(), static_cast<int>(salt.size()), reinterpret_cast<const unsigned char*>(name.data()),
       name.size(), digest, &size);
  return "|1|" + base64_text(salt) + "|" + base64_text({digest, digest + size});
}

// The same key text with the unused low bits of its last base64 digit set: bytes that OpenSSH refuses.
std::string noncanonical(std::string text) {
  std::size_t last = text.find_last_not_of('=');
  EXPECT_EQ(text.size() - last - 1, 1u) << "needs a key whose base64 ends with one \"=\"";
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // With one "=", three digits carry 18 bits for 2 bytes, so the low 2 bits of the last digit are
  // unused and zero in regular text. Its index is thus a multiple of 4, at most 60, and the next
  // digit always exists: "A" (0) becomes "B" (1), and the decoded bytes stay the same.
  text[last] = digits[digits.find(text[last]) + 1];
  return text;
}

// One key in the three forms the tests need: decoded as a server presents it, as text for the
// files, and as the fingerprint to expect.
struct GeneratedKey {
  PresentedKey key;
  std::string text;         // "<type> <base64>", as in a .pub file
  std::string fingerprint;  // what ssh-keygen -l prints
};

// Real keys made once by ssh-keygen, and a fresh folder per test.
class HostKeys : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, because making keys, RSA above all, is slow. The
  // results are held by static pointers that TearDownTestSuite deletes.
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "velmar-keys-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the string holds the real folder name
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    key_folder_ = new fs::path(pattern);
    keys_ = new std::map<std::string, GeneratedKey>;
    // Two keys of the same type are needed to provoke ChangedKey; the others provoke OtherKeyType,
    // with two curves to show that ECDSA types differ among themselves.
    const std::vector<std::pair<std::string, std::string>> kinds = {
        {"ed", "-t ed25519"}, {"ed2", "-t ed25519"}, {"p256", "-t ecdsa -b 256"}, {"p384", "-t ecdsa -b 384"},
        {"rsa", "-t rsa -b 2048"}};
    for (const auto& [name, options] : kinds) {
      fs::path file = *key_folder_ / name;
      // Passing -N on the command line keeps ssh-keygen from stopping to ask for a passphrase.
      run("ssh-keygen -q " + options + " -N '' -C test -f " + file.string());
      std::istringstream pub(read_file(file.string() + ".pub"));
      GeneratedKey generated;
      std::string encoded;
      // A .pub line is type, base64 and comment; the comment stays unread.
      pub >> generated.key.type >> encoded;
      generated.key.blob = base64_bytes(encoded);
      generated.text = generated.key.type + " " + encoded;
      std::istringstream listing(run("ssh-keygen -lf " + file.string() + ".pub"));
      std::string bits;
      // The listing starts with the key size, which has to be read past to reach the fingerprint.
      listing >> bits >> generated.fingerprint;
      (*keys_)[name] = generated;
    }
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    // The overload with an error code does not throw on a failed removal, so the two deletes below
    // still run.
    fs::remove_all(*key_folder_, ignored);
    delete key_folder_;
    delete keys_;
  }

  // Creates only the root. The home/.ssh folder below it stays absent, which lets a test begin
  // without any folder for known_hosts.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "velmar-known-hosts-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // at() throws on a name that is not in the map, so a misspelt key in a table stops the test
  // instead of inserting an empty key.
  static const GeneratedKey& key(const std::string& name) { return keys_->at(name); }

  // Replaces "{name}" by the key's text form and "{H:name}" by a hashed host name.
  static std::string fill(std::string text) {
    // Each pass replaces one token and searches again from the start. This ends because neither
    // key texts nor hashed names contain a brace. Every "{" in a template needs its "}".
    for (std::size_t at; (at = text.find('{')) != std::string::npos;) {
      std::size_t end = text.find('}', at);
      std::string token = text.substr(at + 1, end - at - 1);
      // Only the "H:" prefix is cut, so "{H:[example.com]:222}" hashes the whole bracketed form.
      // The salt is fixed to make the same template give the same file on each run.
      std::string value = token.starts_with("H:") ? hashed_name(token.substr(2), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                                                                   13, 14, 15, 16, 17, 18, 19, 20})
                                                  : key(token).text;
      text.replace(at, end - at + 1, value);
    }
    return text;
  }

  fs::path known_hosts() const { return root_ / "home" / ".ssh" / "known_hosts"; }
  // No fingerprint is confirmed by default, so a verifier from here learns nothing unless the test
  // sets accept_new_key.
  HostKeyVerifier verifier(const std::string& host, std::uint16_t port) const {
    return HostKeyVerifier{host, port, std::nullopt, known_hosts()};
  }

  fs::path root_;
  static inline fs::path* key_folder_ = nullptr;
  static inline std::map<std::string, GeneratedKey>* keys_ = nullptr;
};

// Lets a failed comparison print the verdict's name instead of a number. Leaving out a default
// case allows the compiler to warn when a new kind is not handled.
std::string kind_name(HostKeyVerdict::Kind kind) {
  switch (kind) {
    case HostKeyVerdict::Accepted: return "Accepted";
    case HostKeyVerdict::UnknownKey: return "UnknownKey";
    case HostKeyVerdict::ChangedKey: return "ChangedKey";
    case HostKeyVerdict::RevokedKey: return "RevokedKey";
    case HostKeyVerdict::OtherKeyType: return "OtherKeyType";
    case HostKeyVerdict::VerificationImpossible: return "VerificationImpossible";
  }
  return "?";
}

TEST_F(HostKeys, FingerprintsAreThoseOfSshKeygen) {
  for (const std::string name : {"ed", "p256", "p384", "rsa"}) {
    std::string fingerprint = fingerprint_sha256(key(name).key.blob);
    EXPECT_EQ(fingerprint, key(name).fingerprint) << name;
    // SHA-256 gives 32 bytes, which is 44 base64 characters with one "="; without that padding 43
    // remain.
    EXPECT_EQ(fingerprint.size(), std::string("SHA256:").size() + 43) << name;
  }
}

TEST_F(HostKeys, HostFormIsBareOnlyOnPort22) {
  EXPECT_EQ(host_form("example.com", 22), "example.com");
  // The capitals are kept: this function only shapes the name, and ignoring case is left to the
  // lookup, as the tables below show.
  EXPECT_EQ(host_form("Example.com", 222), "[Example.com]:222");
  EXPECT_EQ(host_form("::1", 2222), "[::1]:2222");
}

struct LookupCase {
  std::string name;
  std::string file;  // "<missing>": no file at all
  std::string host;
  std::uint16_t port;
  std::string presented;
  HostKeyVerdict::Kind kind;
  // The line of the deciding entry, counted from 1. It stays 0 for Accepted and UnknownKey, where
  // no entry is to blame.
  std::size_t line = 0;
};

TEST_F(HostKeys, PlainKeyVerdicts) {
  using V = HostKeyVerdict;
  const std::string h = "example.com";
  const std::vector<LookupCase> cases = {
      {"bare host on 22", "example.com {ed}\n", h, 22, "ed", V::Accepted},
      {"bare host entry does not serve 222", "example.com {ed}\n", h, 222, "ed", V::UnknownKey},
      {"bracketed form on 222", "[example.com]:222 {ed}\n", h, 222, "ed", V::Accepted},
      {"bracketed form with 22 never matches", "[example.com]:22 {ed}\n", h, 22, "ed", V::UnknownKey},
      {"letter case ignored", "Example.COM {ed}\n", h, 22, "ed", V::Accepted},
      {"letter case ignored for a changed key", "EXAMPLE.com {ed2}\n", h, 22, "ed", V::ChangedKey, 1},
      {"host given in capitals", "example.com {ed2}\n", "Example.Com", 22, "ed", V::ChangedKey, 1},
      {"wildcard", "*.com {ed2}\n", h, 22, "ed", V::ChangedKey, 1},
      {"wildcard for a subdomain", "*.example.com {ed2}\n", "www.example.com", 22, "ed", V::ChangedKey, 1},
      {"wildcard needs its dot", "*.example.com {ed2}\n", h, 22, "ed", V::UnknownKey},
      {"question mark is one character", "exampl?.com {ed2}\n", h, 22, "ed", V::ChangedKey, 1},
      {"question mark is not two", "examp?.com {ed2}\n", h, 22, "ed", V::UnknownKey},
      {"star alone names every host and port", "* {ed2}\n", h, 222, "ed", V::ChangedKey, 1},
      {"bracketed pattern on its port", "[*.com]:222 {ed2}\n", h, 222, "ed", V::ChangedKey, 1},
      {"bracketed pattern on another port", "[*.com]:222 {ed2}\n", h, 2222, "ed", V::UnknownKey},
      {"negated wildcard voids the line", "*,!*.com {ed2}\n", h, 22, "ed", V::UnknownKey},
      {"negation of another host beside a wildcard", "*,!other {ed2}\n", h, 22, "ed", V::ChangedKey, 1},
      {"negation alone names no host", "!other {ed2}\n", h, 22, "ed", V::UnknownKey},
      {"one of several names", "a.example,example.com,b.example {ed}\n", h, 22, "ed", V::Accepted},
      {"second field is not read", "example.com ssh-rsa " + key("ed").text.substr(12) + "\n", h, 22, "ed",
       V::Accepted},
      {"comment after the key", "example.com {ed} root@box\n", h, 22, "ed", V::Accepted},
      {"CRLF line ends", "other {p256}\r\nexample.com {ed}\r\n", h, 22, "ed", V::Accepted},
      {"last line without line feed", "other {p256}\nexample.com {ed}", h, 22, "ed", V::Accepted},
      {"comment counted for line numbers", "#example.com {ed}\n\nexample.com {ed2}\n", h, 22, "ed", V::ChangedKey, 3},
      {"indented comment", " \t#example.com {ed2}\nexample.com {ed}\n", h, 22, "ed", V::Accepted},
      {"tab separates fields", "example.com\t{ed}\n", h, 22, "ed", V::Accepted},
      {"tab-separated entry with another key", "example.com\tssh-ed25519\t" + key("ed2").text.substr(12) + "\n",
       h, 22, "ed", V::ChangedKey, 1},
      {"double space", "example.com  {ed2}\n", h, 22, "ed", V::ChangedKey, 1},
      {"leading and trailing blanks", "  example.com {ed2} \t\n", h, 22, "ed", V::ChangedKey, 1},
      {"first same-type entry with another key decides", "x {ed}\nexample.com {ed2}\nexample.com {ed}\n", h, 22,
       "ed", V::ChangedKey, 2},
      {"another key after the presented one", "example.com {ed}\nexample.com {ed2}\n", h, 22, "ed", V::ChangedKey, 2},
      {"only another type", "other {ed}\nexample.com {p256}\n", h, 22, "ed", V::OtherKeyType, 2},
      {"ed25519 pinned, ECDSA presented", "example.com {ed}\n", h, 22, "p256", V::OtherKeyType, 1},
      {"another type beside the key", "example.com {rsa}\nexample.com {ed}\n", h, 22, "ed", V::Accepted},
      {"the curve is part of the type", "example.com {p384}\n", h, 22, "p256", V::OtherKeyType, 1},
      {"rsa key among other types", "example.com {ed}\nexample.com {rsa}\n", h, 22, "rsa", V::Accepted},
      {"key field not base64 is skipped", "example.com ssh-ed25519 AAAA!!!!\nexample.com {ed2}\n", h, 22, "ed",
       V::ChangedKey, 2},
      {"base64 that is no key", "example.com ssh-ed25519 aGVsbG8gd29ybGQ=\n", h, 22, "ed", V::UnknownKey},
      {"unused base64 bits set", "example.com " + noncanonical(key("p256").text) + "\n", h, 22, "p256",
       V::UnknownKey},
      {"truncated key blob", "example.com ssh-ed25519 " + base64_text({key("ed").key.blob.begin(),
                                                                      key("ed").key.blob.end() - 3}) + "\n",
       h, 22, "ed", V::UnknownKey},
      {"bad key of another host is ignored", "other ssh-ed25519 AAAA!!!!\nexample.com {ed}\n", h, 22, "ed",
       V::Accepted},
      {"line that is not UTF-8 is skipped", "other \xff\xfe {ed}\nexample.com {ed2}\n", h, 22, "ed", V::ChangedKey,
       2},
      {"host line that is not UTF-8 is skipped", "example.com {ed2} caf\xe9\nexample.com {ed}\n", h, 22, "ed",
       V::Accepted},
      {"hashed name", "{H:example.com} {ed}\n", h, 22, "ed", V::Accepted},
      {"hashed bracketed name on its port", "{H:[example.com]:222} {ed}\n", h, 222, "ed", V::Accepted},
      {"hashed bracketed name on 22", "{H:[example.com]:222} {ed}\n", h, 22, "ed", V::UnknownKey},
      {"hashed name with bad salt passed over", "|1|!!|AAAA,example.com {ed}\n", h, 22, "ed", V::Accepted},
      {"hashed name changed key", "{H:example.com} {ed2}\n", h, 22, "ed", V::ChangedKey, 1},
      {"negation voids the line", "example.com,!example.com {ed2}\nexample.com {ed}\n", h, 22, "ed", V::Accepted},
      {"negation first voids the line", "!example.com,example.com {ed}\n", h, 22, "ed", V::UnknownKey},
      {"hashed negation", "!{H:example.com},example.com {ed}\n", h, 22, "ed", V::UnknownKey},
      {"negation of another host", "!other,example.com {ed}\n", h, 22, "ed", V::Accepted},
      {"revoked key", "@revoked example.com {ed}\nexample.com {ed}\n", h, 22, "ed", V::RevokedKey, 1},
      {"revoked after an accepting entry", "example.com {ed}\n@revoked example.com {ed}\n", h, 22, "ed",
       V::RevokedKey, 2},
      {"revoked before a changed entry", "example.com {ed2}\n@revoked example.com {ed}\n", h, 22, "ed",
       V::RevokedKey, 2},
      {"revoked past an unreadable line", "example.com ssh-ed25519 !!!!\n@revoked example.com {ed}\n", h, 22, "ed",
       V::RevokedKey, 2},
      {"revoked hashed name", "@revoked {H:example.com} {ed}\n", h, 22, "ed", V::RevokedKey, 1},
      {"revocation of another key", "@revoked example.com {ed2}\nexample.com {ed}\n", h, 22, "ed", V::Accepted},
      {"revocation for another host", "@revoked other {ed}\nexample.com {ed}\n", h, 22, "ed", V::Accepted},
      {"revoked for every host", "@revoked * {ed}\nexample.com {ed}\n", h, 22, "ed", V::RevokedKey, 1},
      {"revoked with a tab", "@revoked\t*\t{ed}\n", h, 2222, "ed", V::RevokedKey, 1},
      {"revocation alone pins nothing", "@revoked * {ed2}\n", h, 22, "ed", V::UnknownKey},
      {"authority line is no entry", "@cert-authority example.com {ed2}\nexample.com {ed}\n", h, 22, "ed",
       V::Accepted},
      {"unknown marker is no entry", "@future example.com {ed2}\n", h, 22, "ed", V::UnknownKey},
      {"empty file", "", h, 22, "ed", V::UnknownKey},
      {"missing file", "<missing>", h, 22, "ed", V::UnknownKey},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    // The rows share one folder. Without this removal the "<missing>" row would read the empty
    // file of the row before it and pass without testing anything.
    fs::remove(known_hosts(), ignored);
    if (c.file != "<missing>") write_file(known_hosts(), fill(c.file));
    // A new verifier for each row starts with empty slots, so a fingerprint found below can only
    // come from this lookup.
    HostKeyVerifier v = verifier(c.host, c.port);
    HostKeyVerdict verdict = verify_server_key(v, key(c.presented).key);
    EXPECT_EQ(kind_name(verdict.kind), kind_name(c.kind));
    EXPECT_EQ(verdict.line, c.line);
    if (c.kind == V::OtherKeyType) {
      // The kind of key already on file has to be named, since the verdict itself only says that
      // it differs.
      EXPECT_FALSE(verdict.known_type.empty());
    }
    // Only an unknown key leaves its fingerprint behind.
    std::optional<std::string> seen = v.seen_fingerprint->take();
    if (c.kind == V::UnknownKey) {
      EXPECT_EQ(seen, key(c.presented).fingerprint);
    } else {
      EXPECT_EQ(seen, std::nullopt);
    }
    // Plain keys must leave the certificate slot untouched, whatever the verdict.
    EXPECT_EQ(v.cert_failure->take(), std::nullopt);
  }
}

TEST_F(HostKeys, EntriesHashedBySshKeygenMatchTheirOwnHostFormOnly) {
  write_file(known_hosts(), fill("example.com {ed}\n[example.com]:222 {p256}\n"));
  // -H rewrites the file in place with one hashed name per line; its remarks on standard error are
  // dropped.
  run("ssh-keygen -q -H -f " + known_hosts().string() + " 2>/dev/null");
  std::string hashed = read_file(known_hosts());
  // Guards the test itself: if the names were still readable, the cases below would pass without
  // touching hashed entries.
  ASSERT_EQ(hashed.find("example.com"), std::string::npos) << hashed;
  ASSERT_TRUE(hashed.starts_with("|1|")) << hashed;

  const std::vector<std::tuple<std::string, std::uint16_t, std::string, HostKeyVerdict::Kind, std::size_t>> cases = {
      {"example.com", 22, "ed", HostKeyVerdict::Accepted, 0},
      {"example.com", 222, "p256", HostKeyVerdict::Accepted, 0},
      {"example.com", 222, "ed", HostKeyVerdict::OtherKeyType, 2},
      {"example.com", 22, "p256", HostKeyVerdict::OtherKeyType, 1},
      {"EXAMPLE.com", 22, "ed", HostKeyVerdict::Accepted, 0},
      {"other.com", 22, "ed", HostKeyVerdict::UnknownKey, 0},
      {"example.com", 22, "ed2", HostKeyVerdict::ChangedKey, 1},
  };
  for (const auto& [host, port, presented, kind, line] : cases) {
    SCOPED_TRACE(host + ":" + std::to_string(port) + " " + presented);
    HostKeyVerifier v = verifier(host, port);
    HostKeyVerdict verdict = check_plain_host_key(v, key(presented).key);
    EXPECT_EQ(kind_name(verdict.kind), kind_name(kind));
    EXPECT_EQ(verdict.line, line);
  }
}

TEST_F(HostKeys, ConfirmedNewKeyIsLearntIntoMissingFolderThenAccepted) {
  HostKeyVerifier first = verifier("example.com", 222);
  // The confirmation is the fingerprint of the very key presented next; a match is what allows it
  // to be written to the file.
  first.accept_new_key = key("ed").fingerprint;
  EXPECT_EQ(check_plain_host_key(first, key("ed").key).kind, HostKeyVerdict::Accepted);
  // The key was unknown when looked up, so its fingerprint is left although the verdict is
  // Accepted. take() empties the slot, hence nothing the second time.
  EXPECT_EQ(first.seen_fingerprint->take(), key("ed").fingerprint);
  EXPECT_EQ(first.seen_fingerprint->take(), std::nullopt);

  // A new file begins with a line feed, the same one that separates an entry from an unfinished
  // last line.
  EXPECT_EQ(read_file(known_hosts()), "\n[example.com]:222 " + key("ed").text + "\n");
  struct stat folder {}, file {};
  ASSERT_EQ(::stat(known_hosts().parent_path().c_str(), &folder), 0);
  ASSERT_EQ(::stat(known_hosts().c_str(), &file), 0);
  // The mask keeps the permission bits together with the set-id and sticky bits, and drops the
  // file type that st_mode also holds.
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  EXPECT_EQ(file.st_mode & 07777, 0600u);

  // This verifier confirms nothing, so it can only accept the key because of the entry in the
  // file.
  HostKeyVerifier next = verifier("example.com", 222);
  EXPECT_EQ(check_plain_host_key(next, key("ed").key).kind, HostKeyVerdict::Accepted);
  EXPECT_EQ(next.seen_fingerprint->take(), std::nullopt);
}

TEST_F(HostKeys, LearningAppendsOnALineOfItsOwnAndKeepsTheMode) {
  // A line feed goes in front unless the file already ends with one. An empty file does not, so
  // its first line stays blank.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"other {p256}", "other {p256}\nexample.com {ed}\n"},
      {"other {p256}\n", "other {p256}\nexample.com {ed}\n"},
      {"", "\nexample.com {ed}\n"},
  };
  for (const auto& [before, after] : cases) {
    SCOPED_TRACE(before);
    write_file(known_hosts(), fill(before));
    // 0644 differs from the 0600 given to a new file, so the check below can tell a kept mode from
    // a reset one.
    ASSERT_EQ(::chmod(known_hosts().c_str(), 0644), 0);
    EXPECT_TRUE(learn_host_key(known_hosts(), "example.com", 22, key("ed").key));
    EXPECT_EQ(read_file(known_hosts()), fill(after));
    struct stat file {};
    ASSERT_EQ(::stat(known_hosts().c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 07777, 0644u);
  }
}

TEST_F(HostKeys, NewKeyStaysUnknownUnlessConfirmedAndLearnt) {
  struct Case {
    std::string name;
    std::string file;
    std::optional<std::string> accept;
    HostKeyVerdict::Kind kind;
  };
  const std::string ed = key("ed").fingerprint;
  // The second row changes only the letters of the "SHA256:" prefix, 7 characters long, to show
  // that fingerprints are compared exactly. In the third the confirmation is right, yet a
  // conflicting entry must still win.
  const std::vector<Case> cases = {
      {"other fingerprint confirmed", "other {ed2}\n", key("ed2").fingerprint, HostKeyVerdict::UnknownKey},
      {"fingerprint in another case", "other {ed2}\n", "sha256:" + ed.substr(7), HostKeyVerdict::UnknownKey},
      {"confirmation never overrides a changed key", "example.com {ed2}\n", ed, HostKeyVerdict::ChangedKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(known_hosts(), fill(c.file));
    HostKeyVerifier v = verifier("example.com", 22);
    v.accept_new_key = c.accept;
    EXPECT_EQ(kind_name(check_plain_host_key(v, key("ed").key).kind), kind_name(c.kind));
    // A refusal must leave the file as it was, byte for byte.
    EXPECT_EQ(read_file(known_hosts()), fill(c.file));
  }
}

TEST_F(HostKeys, FailedLearningLeavesTheKeyUnknown) {
  // The .ssh folder's place is taken by a file, so nothing can be created under it.
  write_file(root_ / "home" / ".ssh", "not a folder");
  HostKeyVerifier v = verifier("example.com", 22);
  v.accept_new_key = key("ed").fingerprint;
  // A failed write ends as UnknownKey and not as acceptance for this one connection. The
  // fingerprint is still left, as for any unknown key.
  EXPECT_EQ(check_plain_host_key(v, key("ed").key).kind, HostKeyVerdict::UnknownKey);
  EXPECT_EQ(v.seen_fingerprint->take(), key("ed").fingerprint);
}

TEST_F(HostKeys, HostNamesThatWouldNotReadBackAreNotLearnt) {
  // Written into the host field, these would mean something else on reading: a comma makes two
  // names, a blank or line feed ends the field, "*" and "?" are patterns, and a leading "#", "!",
  // "@" or "|" starts a comment, negation, marker or hash. The name with a NUL needs its length
  // given, or it would end at "a".
  for (const std::string& host :
       {std::string("a.example,example.com"), std::string("a.example\nexample.com"), std::string("a b"),
        std::string("a\tb"), std::string("a\vb"), std::string("a\0b", 3), std::string("a\x7f"),
        std::string("a\u00a0b"), std::string("a\u2028b"), std::string("a\u0085b"), std::string("*.example.com"),
        std::string("exampl?.com"), std::string("#a"), std::string("!a"), std::string("@revoked"),
        std::string("|1|a|b"), std::string(""), std::string("caf\xe9")}) {
    SCOPED_TRACE(host);
    EXPECT_FALSE(learn_host_key(known_hosts(), host, 22, key("ed").key));
    // The name is refused before anything is created, so not even an empty file may appear.
    EXPECT_FALSE(fs::exists(known_hosts()));
  }
  // Colons are allowed: an IPv6 address is set in brackets on a port other than 22 and reads back
  // as one name.
  EXPECT_TRUE(learn_host_key(known_hosts(), "::1", 2222, key("ed").key));
  EXPECT_EQ(read_file(known_hosts()), "\n[::1]:2222 " + key("ed").text + "\n");
}

TEST_F(HostKeys, WithoutKnownHostsNothingCanBeVerified) {
  write_file(known_hosts(), fill("example.com {ed}\n"));
  // The right fingerprint is confirmed here, yet without a file to look in this must not lead to
  // acceptance.
  HostKeyVerifier no_home{"example.com", 22, key("ed").fingerprint, std::nullopt};
  EXPECT_EQ(verify_server_key(no_home, key("ed").key).kind, HostKeyVerdict::VerificationImpossible);
  // Unlike an unknown key, this verdict leaves no fingerprint behind that could be confirmed.
  EXPECT_EQ(no_home.seen_fingerprint->take(), std::nullopt);

  // A read error (the path is a folder) is no missing file.
  HostKeyVerifier folder = verifier("example.com", 22);
  // The folder exists because the file was written at the start of the test; opening it as
  // known_hosts fails in reading.
  folder.known_hosts = known_hosts().parent_path();
  EXPECT_EQ(check_plain_host_key(folder, key("ed").key).kind, HostKeyVerdict::VerificationImpossible);
}

TEST_F(HostKeys, CertificatesCannotBeVerified) {
  write_file(known_hosts(), fill("example.com {ed}\n"));
  PresentedKey certificate = key("ed").key;
  // Only the type name changes; the blob is still the key pinned in the file. Treated as a plain
  // key it would be accepted, so the type alone must lead to the refusal.
  certificate.type = "ssh-ed25519-cert-v01@openssh.com";
  HostKeyVerifier v = verifier("example.com", 22);
  EXPECT_EQ(verify_server_key(v, certificate).kind, HostKeyVerdict::VerificationImpossible);
  EXPECT_EQ(v.seen_fingerprint->take(), std::nullopt);
  EXPECT_EQ(v.cert_failure->take(), std::nullopt);
}

TEST_F(HostKeys, DefaultKnownHostsLiesInHomeSsh) {
  // HOME points at the root itself, not at the "home" folder that known_hosts() uses. Nothing
  // exists at the resulting path, so it is built from the variable without looking at the disk.
  test::ScopedEnv home("HOME", root_.string());
  EXPECT_EQ(default_known_hosts_path(), root_ / ".ssh" / "known_hosts");
}

}  // namespace
}  // namespace velmar::ssh
