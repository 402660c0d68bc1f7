#pragma once
// The fixed texts of every git script and what one run gives back, apart from the runner so the readers stay pure.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmar::git {

inline constexpr std::string_view kGitPrefix =
    "export LC_ALL=C GIT_OPTIONAL_LOCKS=0 GIT_TERMINAL_PROMPT=0 GIT_LITERAL_PATHSPECS=1; "
    "command -v git >/dev/null 2>&1 || { printf 'NOGIT'; exit 0; }; "
    "g() { git -c core.quotePath=false -c color.ui=false \"$@\"; }; ";
inline constexpr std::string_view kGitSeparator = "@@@VELMAR-GIT@@@";
inline constexpr std::string_view kNoGit = "VELMAR_NO_GIT";
inline constexpr std::string_view kGitTimedOut = "Délai dépassé pour Git.";

inline constexpr std::chrono::seconds kGitReadLimit{10};
inline constexpr std::chrono::seconds kGitActLimit{60};
inline constexpr std::chrono::seconds kGitRemoteActLimit{180};

struct GitRun {
  std::uint32_t exit_status = 0;
  std::string output;
  bool status_received = false;
  bool truncated = false;
  // The output may stop short of what the script printed: the cap was reached or the channel ended without a status.
  bool cut() const { return truncated || !status_received; }
};

}  // namespace velmar::git
