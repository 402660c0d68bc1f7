#pragma once
// A finished file on the server moved into its target's place: the upload's
// partial and the text save's temporary file. Runs under the control lock.
#include "ftp/ftp_session.hpp"

#include <asio/awaitable.hpp>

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

}  // namespace velmar::ftp
