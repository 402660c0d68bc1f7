#pragma once
// One remote file open for reading on several SFTP channels of a connection:
// the handle a transfer already has, plus one per extra channel of the
// connection's bulk set (ssh::SshConnection::bulk_sftp). A channel whose OPEN
// fails is left out.
//
// Only for reading: writes through several channels may reach the disk out of
// order when the connection drops (each channel has its own sftp-server), which
// would leave a hole in a partial that a resume trusts by its size.
#include "ssh/sftp/sftp_file.hpp"
#include "ssh/sftp/sftp_session.hpp"
#include "ssh/ssh_connection.hpp"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmar::transfer {

// One open handle on the file, on one SFTP session.
struct FileLane {
  std::shared_ptr<ssh::sftp::SftpSession> session;
  std::string handle;
};

struct FileLanes {
  std::vector<FileLane> lanes;  // the given handle first
  std::vector<ssh::sftp::SftpFile> extra;     // the handles opened here

  // Closes the handles opened here and waits for the answers; never fails.
  asio::awaitable<void> close_extra();
};

// Only the given handle when `remaining` bytes are too few to be worth more channels.
asio::awaitable<FileLanes> open_read_lanes(ssh::SshConnection& connection,
                                           std::shared_ptr<ssh::sftp::SftpSession> session, std::string handle,
                                           std::string path, std::uint64_t remaining);

}  // namespace velmar::transfer
