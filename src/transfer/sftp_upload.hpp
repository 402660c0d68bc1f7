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

// Chunks of the upload kept in flight at once.
inline constexpr std::size_t kUploadChunksInFlight = 4;

// The byte count, or a CommandError with the answer's text.
asio::awaitable<std::uint64_t> sftp_upload(TransferServices services, asio::thread_pool& blocking,
                                           UploadRequest request);

}  // namespace velmar::transfer
