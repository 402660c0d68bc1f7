/*
 * Carries an SFTP session's bytes over an SSH channel. Sends go straight to the channel, while the
 * handler installed by start() turns channel events into calls on the sink.
 */
#include "ssh/session/channel_sftp_transport.hpp"

#include "ssh/session/ssh_session.hpp"

namespace velmar::ssh {

ChannelSftpTransport::~ChannelSftpTransport() { channel_->close(); }

void ChannelSftpTransport::start(std::weak_ptr<sftp::SftpTransportSink> sink) {
  SshSession* session = &channel_->session();
  // The weak pointer keeps the handler from prolonging the sink's life; events after its death are
  // dropped. `done` lives in the lambda, so an Eof followed by a Close reports the end once.
  channel_->set_event_handler([sink = std::move(sink), session, done = false](ChannelEvent&& event) mutable {
    if (done) return;
    auto target = sink.lock();
    if (!target) return;
    switch (event.kind) {
      case ChannelEvent::Data:
        // The span points into the event's own buffer, so a sink that needs the bytes after this
        // call must copy them.
        target->on_bytes(std::span(reinterpret_cast<const std::uint8_t*>(event.bytes.data()), event.bytes.size()));
        break;
      case ChannelEvent::Eof:
      case ChannelEvent::Close:
        done = true;
        target->on_closed("Connection closed by server");
        break;
      case ChannelEvent::SessionEnded:
        done = true;
        target->on_closed(session->end_reason().empty() ? "Connection lost" : session->end_reason());
        break;
      default:
        break;  // the server's standard error and requests are of no interest here
    }
  });
}

bool ChannelSftpTransport::send(std::vector<std::uint8_t> bytes) { return channel_->send(std::move(bytes)); }

bool ChannelSftpTransport::send_kept(std::shared_ptr<const void> keeper, std::span<const std::uint8_t> bytes) {
  return channel_->send_kept(std::move(keeper), bytes);
}

void ChannelSftpTransport::close() { channel_->close(); }

}  // namespace velmar::ssh
