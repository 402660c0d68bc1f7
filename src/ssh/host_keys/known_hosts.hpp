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

// Whether a comma-separated host list names the host form. A name is literal text compared byte for byte, or
// "|1|salt|hash" with hash = HMAC-SHA1(salt, host form); a hashed name that does not decode is passed over.
// A matching "!name" voids the whole list, whatever else matches.
bool host_list_matches(std::string_view host_list, std::string_view host_form);

// Whether "<host form> <type> <key>" appended as a line reads back as one entry for exactly that host form:
// not empty, valid UTF-8, no space, comma or line break, and no leading "#", "@", "!" or "|1|".
bool host_form_writes_cleanly(std::string_view host_form);

struct KnownHostsFinding {
  enum Kind {
    Known,       // an entry of the key's type holds this key, and none of that type holds another
    Changed,     // the first entry of the key's type that holds another key is at `line`
    Revoked,     // an "@revoked" line for the host holds this key, at `line`
    Unknown,     // no entry of the key's type names the host
    Unreadable,  // a line is not UTF-8, or an entry for the host holds a key that cannot be decoded
  } kind;
  std::size_t line = 0;  // from 1, counting every line of the text
};

// Judges the presented key against the whole text of a known_hosts file. Fields are split at single spaces;
// "#" makes a comment only as a line's first character; "@" marker lines other than "@revoked" are no entries.
KnownHostsFinding look_up_host_key(std::string_view text, std::string_view host_form, const PresentedKey& key);

}  // namespace velmar::ssh
