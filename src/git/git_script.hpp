#pragma once
// Every git view and action is one shell script on a fresh exec channel: a fixed prefix (C locale, no optional
// locks, no prompts, literal paths, the `g` function), then the body the command built.
#include "git/git_text.hpp"
#include "ssh/command_runner.hpp"
#include "ssh/ssh_connection.hpp"

#include <asio/awaitable.hpp>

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

struct GitRunOptions {
  std::string input;  // the script's standard input
  std::chrono::steady_clock::duration limit = kGitReadLimit;
  bool peek = true;  // leave the connection's last use alone
  // Names that may not be UTF-8 keep their bytes (raw-byte characters, as the page names paths).
  bool lossless = false;
};

// "VELMAR_NO_GIT" when the prefix found no git, "Délai dépassé pour Git." past the limit, the exec's own errors.
asio::awaitable<GitRun> run_git_script(ssh::SshConnection& connection, std::string_view body, GitRunOptions options);
asio::awaitable<GitRun> run_git_read(ssh::SshConnection& connection, std::string_view body, bool peek,
                                     bool lossless = false);

}  // namespace velmar::git
