#pragma once
// One remote file open on several SFTP channels of a connection: the handle a
// transfer already has, plus one per extra channel of the connection's bulk
// set (ssh::SshConnection::bulk_sftp). A channel whose OPEN fails is left out.
#include "ssh/sftp/sftp_file.hpp"
#include "ssh/ssh_connection.hpp"
#include "transfer/pipelined_writer.hpp"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmar::transfer {

struct FileLanes {
  std::vector<PipelinedWriter::Lane> lanes;  // the given handle first
  std::vector<ssh::sftp::SftpFile> extra;     // the handles opened here

  // Closes the handles opened here and waits for the answers; never fails.
  asio::awaitable<void> close_extra();
};

// Only the given handle when `remaining` bytes are too few to be worth more channels.
asio::awaitable<FileLanes> open_file_lanes(ssh::SshConnection& connection,
                                           std::shared_ptr<ssh::sftp::SftpSession> session, std::string handle,
                                           std::string path, std::uint32_t flags, std::uint64_t remaining);

}  // namespace velmar::transfer
