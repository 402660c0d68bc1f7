/*
 * Keeps one process-wide set of the partials being written. A PartialClaim turns its path, with
 * the server in front for a remote one, into a key that take() inserts under the mutex and the
 * destructor erases, so the claim lasts as long as the object.
 */
#include "transfer/partial_claim.hpp"

#include "runtime/command_error.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <mutex>
#include <set>

namespace velmar::transfer {
namespace {

struct ClaimedPartials {
  std::mutex mutex;
  std::set<std::string> keys;
};

ClaimedPartials& claimed_partials() {
  static ClaimedPartials claimed;
  return claimed;
}

std::string normal(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

}  // namespace

// "a@b@host:22#3" gives "host:22": searching from the right lets the user name hold an '@' of its
// own.
std::string_view server_of_connection(std::string_view connection_id) {
  if (auto at = connection_id.rfind('@'); at != std::string_view::npos) connection_id.remove_prefix(at + 1);
  if (auto hash = connection_id.rfind('#'); hash != std::string_view::npos) connection_id = connection_id.substr(0, hash);
  return connection_id;
}

// Local keys are absolute paths; a remote key starts with "ssh://", so the two never meet.
PartialClaim::PartialClaim(std::string partial) : key_(normal(partial)) { take(partial); }

PartialClaim::PartialClaim(std::string_view connection_id, std::string partial)
    : key_(fmt::format("ssh://{}{}", server_of_connection(connection_id), normal(partial))) {
  take(partial);
}

void PartialClaim::take(std::string_view shown) {
  ClaimedPartials& claimed = claimed_partials();
  std::lock_guard lock(claimed.mutex);
  // A refused insert throws out of the constructor, so the destructor never runs and the holder's
  // key stays in the set.
  if (!claimed.keys.insert(key_).second) {
    throw CommandError(fmt::format("Un autre transfert écrit déjà dans {} : attendez qu'il se termine.", shown));
  }
}

PartialClaim::~PartialClaim() {
  ClaimedPartials& claimed = claimed_partials();
  std::lock_guard lock(claimed.mutex);
  claimed.keys.erase(key_);
}

}  // namespace velmar::transfer
