#pragma once
// Runs one shell command line on the server over a fresh exec channel and
// gathers its exit status and output (standard output and error together,
// in arrival order, the first 65,536 bytes).
#include "ssh/ssh_connection.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <string>

namespace velmar::ssh {

inline constexpr std::size_t kExecOutputCap = 65'536;

struct ExecResult {
  std::uint32_t exit_status = 0;
  std::string output;            // UTF-8, invalid sequences replaced by U+FFFD
  bool status_received = false;  // the server reported an exit status (or an exit signal)
  bool truncated = false;        // more than kExecOutputCap bytes came: `output` is cut
};

struct ExecOptions {
  // The input is a secret (a sudo password): wiped from our buffers once sent.
  bool secret_input = false;
  // Every run ends by this time; the channel is released when it is abandoned.
  std::chrono::steady_clock::duration limit = std::chrono::minutes(30);
};

// Throws CommandError: "Ouverture du canal impossible : {}", "Exécution impossible : {}",
// "Écriture stdin impossible : {}", or the time-out text.
asio::awaitable<ExecResult> ssh_exec(SshConnection& connection, std::string command, std::string input = {},
                                     ExecOptions options = {});
// The same, counted as use of the connection.
asio::awaitable<ExecResult> ssh_exec_touching(SshConnection& connection, std::string command, std::string input = {},
                                              ExecOptions options = {});

// 128 + the signal's number ("TERM" → 143); 255 for a name we do not know.
std::uint32_t exit_status_for_signal(std::string_view name);

}  // namespace velmar::ssh
