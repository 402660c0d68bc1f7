#pragma once
// A finished file on the server moved into its target's place: the upload's
// partial and the text save's temporary file. Runs under the control lock.
#include "ftp/ftp_session.hpp"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <string>

namespace velmar::ftp {

// The placement failed; `target_removed` when the target had already been deleted, so `from` is the only copy.
class PlacementError : public FtpError {
 public:
  PlacementError(const FtpError& error, bool target_removed) : FtpError(error), target_removed(target_removed) {}
  bool target_removed;
};

// RNFR `from`, RNTO `target`: the rename replaces the target where the server allows it. Only when RNTO is refused
// does the target go (DELE), and the rename is tried once more. Throws PlacementError.
asio::awaitable<void> place_over(FtpSession& session, const std::string& from, const std::string& target);

// Gives `target` the modification time `seconds` (since 1970 UTC) by MFMT when FEAT offers it, so a later
// overwrite check compares the same file's times. A server without MFMT, or one that refuses it, keeps its own
// time: a diagnostics line, never a failure (a broken connection shows at its next command).
asio::awaitable<void> keep_modification_time(FtpSession& session, const std::string& target, std::uint64_t seconds);

}  // namespace velmar::ftp
