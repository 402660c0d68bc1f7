#pragma once
// The idle time-out in seconds read by the watchdog; 0 disables idle closing.
#include <atomic>
#include <cstdint>
#include <string_view>

namespace velmar::ssh {

struct IdleConfig {
  static constexpr std::string_view kTypeName = "velmar_lib::sftp::IdleConfig";
  static constexpr std::uint64_t kDefaultSeconds = 900;
  std::atomic<std::uint64_t> seconds{kDefaultSeconds};
};

}  // namespace velmar::ssh
