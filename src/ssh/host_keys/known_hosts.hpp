#pragma once
// Reading OpenSSH known_hosts text for plain host keys: which lines name a host, and what they say of its key.
// Pure functions over the file's text, safe on any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::ssh {

// The server's host key as the SSH client gives it.
struct PresentedKey {
  std::string type;                // the key type name inside the blob: "ssh-ed25519", "ecdsa-sha2-nistp256", "ssh-rsa"
  std::vector<std::uint8_t> blob;  // the SSH wire encoding (public-key blob)
};

// The one name a plain key is filed under: the bare host on port 22, "[host]:port" otherwise.
std::string host_form(const std::string& host, std::uint16_t port);

// Whether a comma-separated host list names the host form. A name is a pattern ("*" any run, "?" any one
// character, ASCII letters without case), or "|1|salt|hash" with hash = HMAC-SHA1(salt, host form); a hashed name
// that does not decode is passed over. A matching "!name" voids the whole list, whatever else matches.
bool host_list_matches(std::string_view host_list, std::string_view host_form);

// Whether "<host form> <type> <key>" appended as a line reads back as one entry for exactly that host form:
// not empty, valid UTF-8, no white space or control character, no comma or wildcard, and no leading "#", "@", "!"
// or "|1|".
bool host_form_writes_cleanly(std::string_view host_form);

struct KnownHostsFinding {
  enum Kind {
    Known,       // an entry of the key's type holds this key, and none of that type holds another
    Changed,     // the first entry of the key's type that holds another key is at `line`
    Revoked,     // an "@revoked" line for the host holds this key, at `line`
    OtherType,   // no entry of the key's type names the host, but one of `other_type` does, at `line`
    Unknown,     // no entry names the host
  } kind;
  std::size_t line = 0;    // from 1, counting every line of the text
  std::string other_type;  // the key type known for the host, for OtherType
};

// Judges the presented key against the whole text of a known_hosts file, read as ssh reads it: fields split at
// runs of spaces and tabs, "#" starting a comment, "@" marker lines other than "@revoked" no entries, and a line
// that cannot be read (not UTF-8, a key that does not decode) passed over.
KnownHostsFinding look_up_host_key(std::string_view text, std::string_view host_form, const PresentedKey& key);

// The host-key algorithms to offer, comma-separated: those of the keys the file holds for the host first, in
// file order, then the SSH library's usual order.
std::string host_key_algorithms(std::string_view text, std::string_view host_form);

}  // namespace velmar::ssh
