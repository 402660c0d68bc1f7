/*
 * Opens one remote file again on the connection's other bulk channels, so that its reads can be
 * spread over them. `lanes` lists every usable handle, while `extra` holds the file objects opened
 * here. The caller's own handle is never in `extra`, so close_extra() leaves it open.
 */
#include "transfer/file_lanes.hpp"

#include "runtime/diag.hpp"
#include "transfer/transfer_chunk.hpp"

namespace velmar::transfer {

namespace sftp = ssh::sftp;

// To be called once no read uses the extra lanes: `lanes` is not trimmed and still names the
// closed handles.
asio::awaitable<void> FileLanes::close_extra() {
  for (auto& file : extra) {
    try {
      co_await file.close();
    } catch (const sftp::SftpError&) {
      // The transfer's own handle carries its outcome; a lost close changes nothing.
    }
  }
  extra.clear();
}

asio::awaitable<FileLanes> open_read_lanes(ssh::SshConnection& connection, std::shared_ptr<sftp::SftpSession> session,
                                           std::string handle, std::string path, std::uint64_t remaining) {
  FileLanes opened;
  opened.lanes.push_back({session, std::move(handle)});
  if (remaining <= kBulkThreshold) co_return opened;
  std::vector<std::shared_ptr<sftp::SftpSession>> sessions = co_await connection.bulk_sftp(kBulkChannels);
  for (const auto& other : sessions) {
    // The bulk set may include the session the caller already reads on, which has its lane from
    // above.
    if (other == session) continue;
    std::optional<std::string> refused;
    try {
      // If the open throws, neither list has grown, so each extra lane has its file in `extra`.
      opened.extra.push_back(co_await sftp::open_file(other, path, sftp::kOpenRead));
      opened.lanes.push_back({other, opened.extra.back().handle()});
    } catch (const sftp::SftpError& error) {
      refused = error.description();
    }
    if (refused) runtime::diag("{} : canal SFTP supplémentaire laissé de côté : {}", path, *refused);
  }
  co_return opened;
}

}  // namespace velmar::transfer
