#pragma once
// Judging the server's host key during a key exchange against the user's known_hosts file, and learning a new
// key the user confirmed by its fingerprint.
#include "ssh/host_keys/known_hosts.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace velmar::ssh {

// A value written by the check and taken (read and emptied) by the connect, each behind its own lock.
class SharedSlot {
 public:
  void put(std::string value) {
    std::lock_guard lock(m);
    v = std::move(value);
  }
  std::optional<std::string> take() {
    std::lock_guard lock(m);
    std::optional<std::string> value = std::move(v);
    v.reset();
    return value;
  }

 private:
  std::mutex m;
  std::optional<std::string> v;
};

// One connection attempt's view of the server; every check of that session's host key uses the same one.
struct HostKeyVerifier {
  std::string host;  // exactly as the connect arguments gave it
  std::uint16_t port;
  std::optional<std::string> accept_new_key;          // the fingerprint the user confirmed for a new key
  std::optional<std::filesystem::path> known_hosts;  // nullopt = no home folder found
  std::shared_ptr<SharedSlot> seen_fingerprint = std::make_shared<SharedSlot>();
  std::shared_ptr<SharedSlot> cert_failure = std::make_shared<SharedSlot>();
};

struct HostKeyVerdict {
  enum Kind { Accepted, UnknownKey, ChangedKey, RevokedKey, OtherKeyType, VerificationImpossible } kind;
  std::size_t line = 0;    // the known_hosts line of a changed or revoked key, or of the other type's key
  std::string known_type;  // OtherKeyType: the type the file holds for the host
};

// The host-key callback: certificates cannot be judged here (no authority check), plain keys go to the plain check.
HostKeyVerdict verify_server_key(HostKeyVerifier& verifier, const PresentedKey& key);

// Looks the key up under the verifier's host form. An unknown key leaves its fingerprint in `seen_fingerprint`,
// and is learnt and accepted when `accept_new_key` equals that fingerprint.
HostKeyVerdict check_plain_host_key(HostKeyVerifier& verifier, const PresentedKey& key);

// The host-key algorithms the key exchange should offer, the types known for the host first.
std::string preferred_host_key_algorithms(const HostKeyVerifier& verifier);

// ~/.ssh/known_hosts; nullopt when there is no home folder.
std::optional<std::filesystem::path> default_known_hosts_path();

// Appends "<host form> <type> <base64 blob>" on a line of its own, creating the folder (0700) and the file (0600)
// when missing. False when nothing could be written, or when the host form would not read back as itself.
bool learn_host_key(const std::filesystem::path& known_hosts, const std::string& host, std::uint16_t port,
                    const PresentedKey& key);

}  // namespace velmar::ssh
