#pragma once
// An SFTP session on a new session channel of an authenticated SSH session:
// the channel, the "sftp" subsystem, INIT and VERSION.
#include "ssh/session/ssh_session.hpp"
#include "ssh/sftp/sftp_session.hpp"

#include <asio/awaitable.hpp>

#include <memory>
#include <string>

namespace velmar::ssh {

// Which step failed, with the library's own text.
struct SftpChannelFailure {
  enum Step { Channel, Subsystem, Session } step;
  std::string text;
};

// Throws SftpChannelFailure. `use` is `kept` for the connection's own session, `bulk` for a transfer's extra one.
asio::awaitable<std::shared_ptr<sftp::SftpSession>> open_sftp_channel(SshSession& session, sftp::SftpOptions options,
                                                                      ChannelUse use);

}  // namespace velmar::ssh
