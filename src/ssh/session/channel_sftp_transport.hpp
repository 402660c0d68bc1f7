/*
 * Adapts one SSH channel to the transport interface of the SFTP session, closing the channel when
 * the transport is destroyed.
 */
#pragma once
// An SSH channel running the "sftp" subsystem as the SFTP session's transport.
#include "ssh/session/ssh_channel.hpp"
#include "ssh/sftp/sftp_transport.hpp"

#include <memory>

namespace velmar::ssh {

class ChannelSftpTransport : public sftp::SftpTransport {
 public:
  explicit ChannelSftpTransport(std::shared_ptr<SshChannel> channel) : channel_(std::move(channel)) {}
  ~ChannelSftpTransport() override;

  void start(std::weak_ptr<sftp::SftpTransportSink> sink) override;
  bool send(std::vector<std::uint8_t> bytes) override;
  bool send_kept(std::shared_ptr<const void> keeper, std::span<const std::uint8_t> bytes) override;
  void close() override;

  SshChannel& channel() const { return *channel_; }

 private:
  // Must not be null: the destructor and the other methods use it unchecked. Sharing keeps the
  // channel object alive as long as the transport.
  std::shared_ptr<SshChannel> channel_;
};

}  // namespace velmar::ssh
