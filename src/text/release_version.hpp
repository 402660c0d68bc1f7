#pragma once
// Release versions: "MAJOR.MINOR.PATCH", optionally "-PRE" and "+BUILD" (the build part is dropped).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::text {

struct ReleaseVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::optional<std::string> pre_release;
};

// Nothing when the text is not a version.
std::optional<ReleaseVersion> parse_release_version(std::string_view text);

}  // namespace velmar::text
