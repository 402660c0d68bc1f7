#include "ssh/host_keys/known_hosts.hpp"

#include <libssh/libssh.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <optional>

namespace velmar::ssh {

namespace {

using Bytes = std::vector<std::uint8_t>;

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    std::uint32_t code;
    std::uint32_t least;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07, least = 0x10000;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Standard base64 with its padding, nothing lenient: unused low bits must be zero, as OpenSSH's own decoder
// demands. Carriage returns and line feeds are skipped when asked.
std::optional<Bytes> decode_base64(std::string_view text, bool skip_line_breaks) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    if (skip_line_breaks && (c == '\r' || c == '\n')) continue;
    clean.push_back(c);
  }
  if (clean.size() % 4 != 0) return std::nullopt;
  Bytes out;
  out.reserve(clean.size() / 4 * 3);
  for (std::size_t at = 0; at < clean.size(); at += 4) {
    bool last = at + 4 == clean.size();
    std::size_t padding = 0;
    if (last && clean[at + 3] == '=') padding = clean[at + 2] == '=' ? 2 : 1;
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      int value = k < 4 - padding ? base64_value(clean[at + k]) : 0;
      if (value < 0) return std::nullopt;
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    if (padding < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
    if (padding < 1) out.push_back(static_cast<std::uint8_t>(group));
  }
  return out;
}

std::string encode_base64(const Bytes& bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int length =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

bool hashed_name_matches(std::string_view name, std::string_view host_form) {
  // "|1|salt|hash": the parts after the empty one and the "1".
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t bar = name.find('|', start);
    parts.push_back(name.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  if (parts.size() < 4) return false;
  auto salt = decode_base64(parts[2], false);
  auto hash = decode_base64(parts[3], false);
  if (!salt || !hash || hash->size() != 20) return false;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  if (HMAC(EVP_sha1(), salt->data(), static_cast<int>(salt->size()),
           reinterpret_cast<const unsigned char*>(host_form.data()), host_form.size(), digest, &digest_size) == nullptr)
    return false;
  return digest_size == 20 && std::equal(hash->begin(), hash->end(), digest);
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = ascii_lower(c);
  return lowered;
}

// OpenSSH's wildcard match: "*" any run, "?" any one byte, ASCII letters without case.
bool glob_matches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || ascii_lower(pattern[p]) == ascii_lower(text[t]))) {
      ++p, ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool name_matches(std::string_view name, std::string_view host_form) {
  // ssh hashes the lower-cased name; the form as given is tried too, so no entry is missed.
  if (name.starts_with("|1|"))
    return hashed_name_matches(name, host_form) || hashed_name_matches(name, ascii_lowered(host_form));
  return glob_matches(name, host_form);
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// Fields separated by runs of spaces and tabs, as ssh reads them.
std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && blank(line[at])) ++at;
    std::size_t end = at;
    while (end < line.size() && !blank(line[end])) ++end;
    if (end > at) fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

// The first SSH string of a blob: the key type (for ECDSA it names the curve).
std::optional<std::string> blob_key_type(const Bytes& blob) {
  if (blob.size() < 4) return std::nullopt;
  std::size_t length =
      (std::size_t{blob[0]} << 24) | (std::size_t{blob[1]} << 16) | (std::size_t{blob[2]} << 8) | blob[3];
  if (length == 0 || length > blob.size() - 4) return std::nullopt;
  return std::string(blob.begin() + 4, blob.begin() + 4 + static_cast<std::ptrdiff_t>(length));
}

// True when the blob is a public key the SSH library can read, not merely bytes that start with a type name.
bool blob_is_public_key(const Bytes& blob, const std::string& type) {
  enum ssh_keytypes_e key_type = ssh_key_type_from_name(type.c_str());
  if (key_type == SSH_KEYTYPE_UNKNOWN) return false;
  ssh_key key = nullptr;
  int status = ssh_pki_import_pubkey_base64(encode_base64(blob).c_str(), key_type, &key);
  ssh_key_free(key);
  return status == SSH_OK;
}

struct EntryKey {
  std::string type;
  Bytes blob;
};

// The key field of an entry that names the host; nullopt when it is not a public key.
std::optional<EntryKey> decode_entry_key(std::string_view field) {
  auto blob = decode_base64(field, true);
  if (!blob) return std::nullopt;
  auto type = blob_key_type(*blob);
  if (!type || !blob_is_public_key(*blob, *type)) return std::nullopt;
  return EntryKey{std::move(*type), std::move(*blob)};
}

struct HostEntry {
  std::size_t line;
  bool revocation;
  EntryKey key;
};

// The readable entries (plain and "@revoked") that name the host form, in file order. A line ssh would not
// read either (not UTF-8, unknown marker, too few fields, a key that does not decode) is passed over.
std::vector<HostEntry> entries_for_host(std::string_view text, std::string_view host_form) {
  std::vector<HostEntry> entries;
  std::size_t number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;

    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!valid_utf8(line)) continue;
    std::vector<std::string_view> fields = split_fields(line);
    if (fields.empty() || fields[0].starts_with('#')) continue;
    bool revocation = false;
    if (fields[0].starts_with('@')) {
      if (fields[0] != "@revoked") continue;
      revocation = true;
      fields.erase(fields.begin());
    }
    if (fields.size() < 3 || !host_list_matches(fields[0], host_form)) continue;
    auto entry_key = decode_entry_key(fields[2]);
    if (!entry_key) continue;
    entries.push_back(HostEntry{number, revocation, std::move(*entry_key)});
  }
  return entries;
}

// The host-key algorithms that can present a key of this type.
std::vector<std::string> algorithms_for_type(const std::string& type) {
  if (type == "ssh-rsa") return {"rsa-sha2-512", "rsa-sha2-256"};
  return {type};
}

// The SSH library's own default order, certificates left out (it never receives one).
const std::vector<std::string>& default_host_key_algorithms() {
  static const std::vector<std::string> order = {
      "ssh-ed25519",  "ecdsa-sha2-nistp521", "ecdsa-sha2-nistp384", "ecdsa-sha2-nistp256",
      "sk-ssh-ed25519@openssh.com", "sk-ecdsa-sha2-nistp256@openssh.com", "rsa-sha2-512", "rsa-sha2-256"};
  return order;
}

// Decodes one UTF-8 sequence of valid text at `at`, moving past it.
std::uint32_t next_code_point(std::string_view text, std::size_t& at) {
  auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
  std::uint32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1Fu) : length == 3 ? (lead & 0x0Fu) : (lead & 0x07u);
  for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3Fu);
  at += length;
  return code;
}

// Control characters (C0, DEL, C1) and every Unicode white space.
bool control_or_space(std::uint32_t code) {
  if (code <= 0x20 || (code >= 0x7F && code <= 0xA0)) return true;
  switch (code) {
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return code >= 0x2000 && code <= 0x200B;
  }
}

}  // namespace

std::string host_form(const std::string& host, std::uint16_t port) {
  if (port == 22) return host;
  return "[" + host + "]:" + std::to_string(port);
}

bool host_list_matches(std::string_view host_list, std::string_view host_form) {
  bool matched = false;
  for (std::string_view name : split(host_list, ',')) {
    if (name.starts_with('!')) {
      if (name_matches(name.substr(1), host_form)) return false;
    } else if (!matched && name_matches(name, host_form)) {
      matched = true;
    }
  }
  return matched;
}

bool host_form_writes_cleanly(std::string_view host_form) {
  if (host_form.empty() || !valid_utf8(host_form)) return false;
  // A comma would add names; "*" and "?" would make a pattern standing for other hosts.
  if (host_form.find_first_of(",*?") != std::string_view::npos) return false;
  for (std::size_t at = 0; at < host_form.size();) {
    if (control_or_space(next_code_point(host_form, at))) return false;
  }
  return !(host_form.starts_with('#') || host_form.starts_with('@') || host_form.starts_with('!') ||
           host_form.starts_with("|1|"));
}

KnownHostsFinding look_up_host_key(std::string_view text, std::string_view host_form, const PresentedKey& key) {
  std::vector<HostEntry> entries = entries_for_host(text, host_form);
  // A revocation holds wherever it stands in the file.
  for (const HostEntry& entry : entries) {
    if (entry.revocation && entry.key.blob == key.blob) return {KnownHostsFinding::Revoked, entry.line};
  }
  bool known = false;
  const HostEntry* other_type = nullptr;
  for (const HostEntry& entry : entries) {
    if (entry.revocation) continue;
    if (entry.key.type != key.type) {
      if (other_type == nullptr) other_type = &entry;
      continue;
    }
    if (entry.key.blob != key.blob) return {KnownHostsFinding::Changed, entry.line};
    known = true;
  }
  if (known) return {KnownHostsFinding::Known};
  if (other_type != nullptr) return {KnownHostsFinding::OtherType, other_type->line, other_type->key.type};
  return {KnownHostsFinding::Unknown};
}

std::string host_key_algorithms(std::string_view text, std::string_view host_form) {
  std::vector<std::string> order;
  auto add = [&order](const std::string& algorithm) {
    if (std::find(order.begin(), order.end(), algorithm) == order.end()) order.push_back(algorithm);
  };
  for (const HostEntry& entry : entries_for_host(text, host_form)) {
    if (entry.revocation) continue;
    for (const std::string& algorithm : algorithms_for_type(entry.key.type)) add(algorithm);
  }
  for (const std::string& algorithm : default_host_key_algorithms()) add(algorithm);
  std::string list;
  for (const std::string& algorithm : order) list += (list.empty() ? "" : ",") + algorithm;
  return list;
}

}  // namespace velmar::ssh
