#pragma once
// Finding and installing a newer release of the program. The release is the executable itself; it is streamed
// into a file beside the one it replaces while being hashed, verified against the configured key, and renamed
// over the old one only once everything holds. Any failure leaves the installed program as it was.
#include "platform/https_client.hpp"
#include "platform/updater/update_feed.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velmar::platform {

inline constexpr std::uint64_t kUpdateArtefactLimit = 512ull << 20;

struct UpdaterSettings {
  std::string endpoint;    // the feed's https address
  std::string public_key;  // the minisign public key file in base64
  std::string current_version;
  std::filesystem::path executable;  // the installed program, replaced in place
  HttpsLimits feed_limits{.max_body = kUpdateFeedLimit};
  HttpsLimits artefact_limits{.max_body = kUpdateArtefactLimit, .follow_redirects = true};
};

struct InstallProgress {
  std::function<void(std::optional<std::uint64_t> length)> started;
  std::function<void(std::size_t bytes)> progress;
  std::function<void()> finished;  // downloaded; verification and replacement follow
};

// The feed's release when it is newer than the running version, else nothing. Throws std::runtime_error.
std::optional<UpdateRelease> check_for_update(const UpdaterSettings& settings);

// Throws std::runtime_error with the reason; the executable is then untouched and no temporary file is left.
void install_update(const UpdaterSettings& settings, const UpdateRelease& release, const InstallProgress& progress);

}  // namespace velmar::platform
