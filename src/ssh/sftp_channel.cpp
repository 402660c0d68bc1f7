#include "ssh/sftp_channel.hpp"

#include "ssh/session/channel_sftp_transport.hpp"

namespace velmar::ssh {

namespace {

// Our reader bounds what it asks for, so the window only needs to cover the
// round trip: 4 MiB is 200 MiB/s at 20 ms per channel.
constexpr std::uint32_t kSftpReceiveWindow = 4u << 20;

}  // namespace

asio::awaitable<std::shared_ptr<sftp::SftpSession>> open_sftp_channel(SshSession& session, sftp::SftpOptions options,
                                                                      ChannelUse use) {
  std::shared_ptr<SshChannel> channel;
  try {
    channel = co_await session.open_channel(use);
  } catch (const SshError& error) {
    throw SftpChannelFailure{SftpChannelFailure::Channel, error.what()};
  }
  auto transport = std::make_shared<ChannelSftpTransport>(channel);
  try {
    co_await channel->request_subsystem("sftp");
  } catch (const SshError& error) {
    throw SftpChannelFailure{SftpChannelFailure::Subsystem, error.what()};
  }
  channel->keep_receive_window(kSftpReceiveWindow);
  try {
    co_return co_await sftp::SftpSession::start(transport, options);
  } catch (const sftp::SftpError& error) {
    throw SftpChannelFailure{SftpChannelFailure::Session, error.description()};
  }
}

}  // namespace velmar::ssh
