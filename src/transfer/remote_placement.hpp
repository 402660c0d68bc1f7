#pragma once
// Moving a complete remote partial file into its target's place.
#include "ssh/sftp/sftp_session.hpp"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace velmar::transfer {

// The permission bits a STAT of a target found: none when nothing, or a folder, was there.
struct TargetMode {
  std::optional<std::uint32_t> bits;
};

// Replaces whatever file is at `target` with `partial`: atomically through
// posix-rename@openssh.com when the server offers it, else by REMOVE (its
// failure ignored) then RENAME. A file being replaced hands its permission
// bits to the new one first, so a 0600 file never comes back 0644; a server
// that refuses that SETSTAT gets a diagnostics line, not a failed transfer.
// With `modified` (seconds since 1970 UTC) the same SETSTAT gives the file its
// source's modification time, so the overwrite check later compares the same
// file's times. With `known`, the target's mode is taken from it instead of a
// STAT. Throws the SftpError of the step that failed.
asio::awaitable<void> place_remote_partial(ssh::sftp::SftpSession& session, std::string partial, std::string target,
                                           std::optional<std::uint32_t> modified = std::nullopt,
                                           std::optional<TargetMode> known = std::nullopt);

}  // namespace velmar::transfer
