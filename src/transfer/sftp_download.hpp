#pragma once
// `sftp_download`: one remote file to the local disk through
// "<localPath>.velmarpart", renamed into place once complete. Up to 1 MiB
// left (or an unknown size) goes sequentially; more goes in 1 MiB chunks
// fetched by up to six workers, each on its own remote handle.
#include "transfer/transfer_services.hpp"

#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>

#include <cstdint>
#include <string>

namespace velmar::transfer {

struct DownloadRequest {
  std::string connection_id;
  std::string remote_path;
  std::string local_path;  // "~/" already expanded
  std::string transfer_id;
  bool resume = false;
};

inline constexpr std::size_t kDownloadWorkers = 6;
// Chunks in flight per SFTP channel: the next one is asked for while one is still arriving.
inline constexpr std::size_t kWorkersPerChannel = 2;

// The byte count, or a CommandError with the answer's text.
asio::awaitable<std::uint64_t> sftp_download(TransferServices services, asio::thread_pool& blocking,
                                             DownloadRequest request);

}  // namespace velmar::transfer
