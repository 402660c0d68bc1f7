#pragma once
// Every git view and action is one shell script on a fresh exec channel: a fixed prefix (C locale, no optional
// locks, no prompts, literal paths, the `g` function), then the body the command built.
#include "git/git_output.hpp"
#include "git/git_text.hpp"
#include "ssh/command_runner.hpp"
#include "ssh/ssh_connection.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmar::git {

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
