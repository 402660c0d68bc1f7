#pragma once
// The one failure type of the SFTP client. Its description is the text that
// the file commands put into their error messages, byte for byte.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace velmar::ssh::sftp {

// Status codes of protocol version 3.
inline constexpr std::uint32_t kStatusOk = 0;
inline constexpr std::uint32_t kStatusEof = 1;
inline constexpr std::uint32_t kStatusNoSuchFile = 2;
inline constexpr std::uint32_t kStatusPermissionDenied = 3;
inline constexpr std::uint32_t kStatusFailure = 4;
inline constexpr std::uint32_t kStatusBadMessage = 5;
inline constexpr std::uint32_t kStatusNoConnection = 6;
inline constexpr std::uint32_t kStatusConnectionLost = 7;
inline constexpr std::uint32_t kStatusOpUnsupported = 8;

enum class SftpErrorKind {
  status,               // the server answered with a status other than the one hoped for
  timeout,              // no reply within the session's request time limit
  unexpected_packet,    // a reply of the wrong kind
  io,                   // the byte stream failed or ended
  limit_exceeded,       // a packet over a size limit
  unexpected_behavior,  // a reply that breaks the protocol
  not_regular_file,     // refused before asking: the path names a FIFO, a device, a folder…
};

// "Ok", "No such file", … for codes 0 to 8; other codes get a name of their own.
std::string status_name(std::uint32_t code);

class SftpError : public std::runtime_error {
 public:
  static SftpError status(std::uint32_t code, std::string message);
  static SftpError timeout();
  static SftpError unexpected_packet();
  static SftpError io(const std::string& text);
  static SftpError limit_exceeded(const std::string& text);
  static SftpError unexpected_behavior(const std::string& text);
  // `text` is the whole description, worded by the caller.
  static SftpError not_regular_file(std::string text);

  SftpErrorKind kind() const { return kind_; }
  // Meaningful for the status kind only.
  std::uint32_t status_code() const { return status_code_; }
  const std::string& server_message() const { return server_message_; }
  // "No such file: no such file", "Timeout", "I/O: …" and so on.
  const std::string& description() const { return description_; }
  // The description saying the server's words once: a message that only repeats the
  // status name ("No such file: No such file") is left out.
  std::string said_once() const;

 private:
  SftpError(SftpErrorKind kind, std::string description, std::uint32_t code = 0, std::string message = {});

  SftpErrorKind kind_;
  std::string description_;
  std::uint32_t status_code_;
  std::string server_message_;
};

// A write that failed part-way: the bytes from the write's offset that the
// server acknowledged without a gap, so the caller can cut the file back.
class SftpWriteError : public SftpError {
 public:
  SftpWriteError(const SftpError& cause, std::uint64_t acknowledged)
      : SftpError(cause), acknowledged_(acknowledged) {}
  std::uint64_t acknowledged() const { return acknowledged_; }

 private:
  std::uint64_t acknowledged_;
};

}  // namespace velmar::ssh::sftp
