// The release feed, a signature file and a key file, from any bytes. The first byte picks the reader. A feed that
// reads names an https address and a version that reads again; a signature that reads never verifies against a
// key it was not made with for a file that was not signed.
#include "platform/updater/minisign.hpp"
#include "platform/updater/update_feed.hpp"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  using namespace velmar::platform;
  switch (data[0] % 3) {
    case 0:
      try {
        UpdateRelease release = read_update_feed(input);
        if (!velmar::text::parse_release_version(release.version) || release.url.substr(0, 8) != "https://" ||
            release.signature.empty())
          std::abort();
      } catch (const std::runtime_error&) {
      }
      break;
    case 1:
      try {
        MinisignSignature signature = read_minisign_signature(input);
        MinisignKey key;  // all zero: not the key of any signature
        key.key_id = signature.key_id;
        FileHash hash{};
        bool verified = true;
        try {
          verify_minisign(key, signature, hash, "1.0.0");
        } catch (const std::runtime_error&) {
          verified = false;
        }
        if (verified) std::abort();
      } catch (const std::runtime_error&) {
      }
      break;
    default:
      try {
        read_minisign_key(input);
      } catch (const std::runtime_error&) {
      }
      break;
  }
  return 0;
}
