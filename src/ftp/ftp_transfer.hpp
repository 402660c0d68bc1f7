#pragma once
// Downloads and uploads over a pooled FTP or FTPS connection, on the local
// half the SFTP transfers use: the partial "<target>.velmarpart" (on the disk
// for a download, on the server for an upload), resume from its length by
// REST, progress paced as every transfer's, cancel by the shared registry.
// The control lock is held for the whole transfer.
#include "ftp/ftp_pool.hpp"
#include "transfer/transfer_progress.hpp"
#include "transfer/transfer_registry.hpp"

#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmar::ftp {

struct FtpTransferServices {
  FtpPool& pool;
  transfer::TransferRegistry& registry;
  transfer::ProgressSink progress;
  transfer::TransferClock clock = transfer::steady_transfer_clock();
};

struct FtpTransferRequest {
  std::string connection_id;
  std::string remote_path;
  std::string local_path;  // "~/" already expanded
  std::string transfer_id;
  bool resume = false;
};

// Each read of the network or the disk, and each write, moves up to this much.
inline constexpr std::size_t kFtpChunkSize = 1u << 20;

// The byte count, or a CommandError with the answer's text ("VELMAR_CANCELLED" for a cancel).
asio::awaitable<std::uint64_t> ftp_download(FtpTransferServices services, asio::thread_pool& blocking,
                                            FtpTransferRequest request);
asio::awaitable<std::uint64_t> ftp_upload(FtpTransferServices services, asio::thread_pool& blocking,
                                          FtpTransferRequest request);

}  // namespace velmar::ftp
