#pragma once
// Runs one shell command line on the server over a fresh exec channel and
// gathers its exit status and output (standard output and error together,
// in arrival order, the first 65,536 bytes). Past that cap a bounded amount
// more is read and thrown away so a chatty command can still report its
// status; beyond it the channel is closed, so no server keeps us reading.
#include "runtime/command_error.hpp"
#include "runtime/secret_text.hpp"
#include "ssh/ssh_connection.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace velmar::ssh {

inline constexpr std::size_t kExecOutputCap = 65'536;
// Output read and dropped after the cap before the channel is closed.
inline constexpr std::size_t kExecDrainCap = 8 * 1024 * 1024;

struct ExecResult {
  std::uint32_t exit_status = 0;
  std::string output;            // UTF-8, invalid sequences replaced by U+FFFD
  bool status_received = false;  // the server reported an exit status (or an exit signal)
  bool truncated = false;        // more than kExecOutputCap bytes came: `output` is cut
  bool signalled = false;        // the command ended by a signal (`exit_status` is 128 + its number)
  std::string raw_output;        // with `keep_raw_output`: the kept bytes as they came
};

struct ExecOptions {
  // The input is a secret (a sudo password): wiped from our buffers once sent.
  bool secret_input = false;
  // The run ends by this time; the channel is released when it is abandoned. Nothing:
  // the connection's own limit (`SshConnection::exec_limit`, 30 minutes unless its pool says otherwise).
  std::optional<std::chrono::steady_clock::duration> limit;
  // No deadline at all: the command runs as long as it needs (a removal or copy of a large tree).
  bool unbounded = false;
  // Also hand the output's bytes undecoded (a crontab in Latin-1 goes back as it came).
  bool keep_raw_output = false;
};

inline ExecOptions without_deadline() {
  ExecOptions options;
  options.unbounded = true;
  return options;
}

// The time-out: the command may still be running on the server.
class ExecTimedOut : public CommandError {
 public:
  using CommandError::CommandError;
};

// Throws CommandError: "Ouverture du canal impossible : {}", "Exécution impossible : {}",
// "Écriture stdin impossible : {}", or ExecTimedOut with the time-out text. The standard input travels in a
// SecretText, so every copy of it is wiped on every way out (a failure, the time limit, a cancel included).
asio::awaitable<ExecResult> ssh_exec(SshConnection& connection, std::string command, runtime::SecretText input = {},
                                     ExecOptions options = {});
// The same, counted as use of the connection.
asio::awaitable<ExecResult> ssh_exec_touching(SshConnection& connection, std::string command,
                                              runtime::SecretText input = {}, ExecOptions options = {});

// 128 + the signal's number ("TERM" → 143); 255 for a name we do not know.
std::uint32_t exit_status_for_signal(std::string_view name);

}  // namespace velmar::ssh
