#pragma once
// Our release feed: {version, notes, pub_date, platforms: {"linux-x86_64": {url, signature}}}, where the
// signature is the release's minisign signature file in base64.
#include "text/release_version.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace velmar::platform {

inline constexpr std::size_t kUpdateFeedLimit = 1u << 20;
inline constexpr std::string_view kUpdatePlatform = "linux-x86_64";

struct UpdateRelease {
  std::string version;
  text::ReleaseVersion parsed_version;
  std::string notes;     // empty when absent
  std::string pub_date;  // empty when absent
  std::string url;       // https
  std::string signature;
};

// Throws std::runtime_error("flux de mise à jour illisible : …").
UpdateRelease read_update_feed(std::string_view body, std::string_view platform = kUpdatePlatform);

// Release precedence: numbers first, then a pre-release comes before its release.
int compare_versions(const text::ReleaseVersion& a, const text::ReleaseVersion& b);

}  // namespace velmar::platform
