#pragma once
// Opening the remote "<target>.velmarpart" of an upload or a server-to-server
// copy. A resumed partial must be a regular file (looked at with LSTAT, so a
// planted link is refused); a fresh one is created exclusively (whatever held
// its name removed when that is refused, then once more), and carries the
// target's mode from the start, so a replaced private file is never readable
// by others during the transfer.
#include "ssh/sftp/sftp_file.hpp"
#include "transfer/remote_placement.hpp"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace velmar::transfer {

struct RemotePartial {
  ssh::sftp::SftpFile file;
  std::uint64_t offset = 0;  // the bytes kept from an earlier run
  // The target as a fresh partial's opening found it, for its placing; none when resumed.
  std::optional<TargetMode> target_mode;
};

// With `resume`, a regular partial no longer than `limit` keeps its bytes. Throws TransferFailure.
asio::awaitable<RemotePartial> open_remote_partial(std::shared_ptr<ssh::sftp::SftpSession> session,
                                                   std::string partial, std::string target, bool resume,
                                                   std::uint64_t limit);

}  // namespace velmar::transfer
