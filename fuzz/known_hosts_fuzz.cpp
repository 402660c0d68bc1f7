// The known_hosts reader takes any bytes (patterns, markers, blanks, broken lines). Input: a host form up to the first line feed, then the file's text.
// A verdict's line number must name a line of the text, and an entry appended the way the learning step writes
// it must be found again without changing any other verdict.
#include "ssh/host_keys/known_hosts.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using velmar::ssh::KnownHostsFinding;

// An ed25519 public-key blob: the string "ssh-ed25519", then a string of 32 bytes.
velmar::ssh::PresentedKey make_presented_key() {
  velmar::ssh::PresentedKey key{"ssh-ed25519", {0, 0, 0, 11, 's', 's', 'h', '-', 'e', 'd', '2', '5', '5', '1', '9'}};
  key.blob.insert(key.blob.end(), {0, 0, 0, 32});
  for (std::uint8_t i = 0; i < 32; ++i) key.blob.push_back(static_cast<std::uint8_t>(i * 7 + 1));
  return key;
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int length =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::size_t line_count(std::string_view text) {
  if (text.empty()) return 0;
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + (text.back() == '\n' ? 0 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const velmar::ssh::PresentedKey key = make_presented_key();
  static const std::string key_text = base64(key.blob);

  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t split = input.find('\n');
  if (split == std::string_view::npos) return 0;
  std::string_view host = input.substr(0, split);
  std::string_view text = input.substr(split + 1);

  KnownHostsFinding found = velmar::ssh::look_up_host_key(text, host, key);
  bool has_line = found.kind == KnownHostsFinding::Changed || found.kind == KnownHostsFinding::Revoked ||
                  found.kind == KnownHostsFinding::OtherType;
  if (has_line != (found.line != 0) || found.line > line_count(text)) std::abort();
  if ((found.kind == KnownHostsFinding::OtherType) == found.other_type.empty()) std::abort();
  // The offer always keeps the library's own algorithms.
  if (velmar::ssh::host_key_algorithms(text, host).find("ssh-ed25519") == std::string::npos) std::abort();

  if (!velmar::ssh::host_form_writes_cleanly(host)) return 0;
  std::string learnt(text);
  if (!learnt.empty() && learnt.back() != '\n') learnt += '\n';
  learnt += std::string(host) + " ssh-ed25519 " + key_text + "\n";
  KnownHostsFinding again = velmar::ssh::look_up_host_key(learnt, host, key);
  // A new entry of the key's own type makes an unknown or other-type host known; other verdicts stay.
  bool becomes_known = found.kind == KnownHostsFinding::Unknown || found.kind == KnownHostsFinding::OtherType;
  KnownHostsFinding::Kind expected = becomes_known ? KnownHostsFinding::Known : found.kind;
  if (again.kind != expected || again.line != (becomes_known ? 0 : found.line)) std::abort();
  return 0;
}
