#pragma once
// `sftp_upload`: one local file to a path on a pooled SSH connection, through
// "<remotePath>.velmarpart", which is moved into place once complete.
#include "transfer/transfer_services.hpp"

#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>

#include <cstdint>
#include <string>

namespace velmar::transfer {

struct UploadRequest {
  std::string connection_id;
  std::string local_path;  // "~/" already expanded
  std::string remote_path;
  std::string transfer_id;
  bool resume = false;
};

// Bytes of WRITEs kept in flight at once on the upload's channel: well above the
// server's channel window (2 MiB for OpenSSH), so the window never waits on us.
inline constexpr std::size_t kUploadBytesInFlight = 8 * 1024 * 1024;

// The byte count, or a CommandError with the answer's text.
asio::awaitable<std::uint64_t> sftp_upload(TransferServices services, asio::thread_pool& blocking,
                                           UploadRequest request);

}  // namespace velmar::transfer
