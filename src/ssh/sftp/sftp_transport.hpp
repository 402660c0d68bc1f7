#pragma once
// The byte stream an SFTP session speaks over: an SSH channel running the
// "sftp" subsystem in the program, a pipe to a local sftp-server in tests.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velmar::ssh::sftp {

// Receives what the server sends. Calls come one at a time, in order, from
// the transport's own thread; they must not block.
class SftpTransportSink {
 public:
  virtual ~SftpTransportSink() = default;
  virtual void on_bytes(std::span<const std::uint8_t> bytes) = 0;
  // Nothing more will arrive; `reason` says why (empty for a clean end).
  virtual void on_closed(const std::string& reason) = 0;
};

class SftpTransport {
 public:
  virtual ~SftpTransport() = default;
  // Starts delivery to `sink`; bytes that arrived before are delivered first.
  // The transport holds the sink weakly.
  virtual void start(std::weak_ptr<SftpTransportSink> sink) = 0;
  // Queues bytes for the server, in order. Never blocks; thread-safe.
  // False once the transport is closed.
  virtual bool send(std::vector<std::uint8_t> bytes) = 0;
  // The same for bytes the caller keeps: `keeper` holds them alive and unchanged until they
  // are sent. Transports that can send them in place override this; this one copies.
  virtual bool send_kept(std::shared_ptr<const void> keeper, std::span<const std::uint8_t> bytes) {
    (void)keeper;
    return send(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
  // Ends the stream from our side; thread-safe, idempotent.
  virtual void close() = 0;
};

}  // namespace velmar::ssh::sftp
