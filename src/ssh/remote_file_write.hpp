#pragma once
// The whole-file write to a server that every save shares: the remote pane's saves, the modules' writes and the
// edit sessions' write-back.
#include "ssh/ssh_connection.hpp"

#include <asio/awaitable.hpp>

#include <memory>
#include <string>

namespace velmar::ssh {

// How the bytes reached the file.
struct RemoteWriteOutcome {
  // The folder refused the temporary file, or its rename over the file (a sticky folder and another owner's
  // file), or the server cannot rename over a file: the file itself was overwritten, so a cut during that write
  // leaves it part new, part old.
  bool in_place = false;
  // Why, in the server's words, when `in_place`.
  std::string reason;
};

// Writes the whole file so that it is never left half-written: the bytes go to a hidden file beside it, which is
// flushed (fsync@openssh.com), given the file's mode (and owner and group where the server allows it), then
// renamed over it (posix-rename@openssh.com). A link is written through: the file at the end of its chain is
// replaced and the link stays. A missing file is created with the server's default mode. Any failure removes the
// hidden file and leaves the file as it was. Counts as use of the connection. Throws CommandError: a file that
// cannot be opened for writing (or a missing one that cannot be created) carries the "mkdir" code; other texts
// name the step that failed.
asio::awaitable<RemoteWriteOutcome> write_remote_file(std::shared_ptr<SshConnection> connection, std::string path,
                                                      std::string bytes);

}  // namespace velmar::ssh
