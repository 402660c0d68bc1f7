/*
 * Builds the error values and their texts. Each factory passes a kind and a finished description
 * to the private constructor; status() alone also records the server's code and message. Those two
 * let said_once() work out a shorter text later, while description() stays as built.
 */
#include "ssh/sftp/sftp_error.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace velmar::ssh::sftp {

std::string status_name(std::uint32_t code) {
  static constexpr std::array<std::string_view, 9> kNames = {
      "Ok",     "Eof",         "No such file",    "Permission denied", "Failure",
      "Bad message", "No connection", "Connection lost", "Operation unsupported"};
  // Codes index the table directly, so its order is the protocol's numbering: 2 gives "No such
  // file", while 9 falls through to the numbered text.
  if (code < kNames.size()) return std::string(kNames[code]);
  return fmt::format("Statut inconnu {}", code);
}

SftpError::SftpError(SftpErrorKind kind, std::string description, std::uint32_t code, std::string message)
    : std::runtime_error(description),
      kind_(kind),
      description_(std::move(description)),
      status_code_(code),
      server_message_(std::move(message)) {}

SftpError SftpError::status(std::uint32_t code, std::string message) {
  // Formatted before message is moved into the error. An empty message leaves a trailing
  // separator, as in "Failure: ", which said_once() drops.
  std::string description = fmt::format("{}: {}", status_name(code), message);
  return SftpError(SftpErrorKind::status, std::move(description), code, std::move(message));
}

std::string SftpError::said_once() const {
  if (kind_ != SftpErrorKind::status) return description_;
  const std::string name = status_name(status_code_);
  // The size test must come first: std::equal gets no end for server_message_ and would read past
  // a shorter one. Case is ignored, so code 2 with "no such file" yields just "No such file".
  const bool repeats = server_message_.size() == name.size() &&
                       std::equal(name.begin(), name.end(), server_message_.begin(), [](char a, char b) {
                         return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                       });
  return server_message_.empty() || repeats ? name : description_;
}

SftpError SftpError::timeout() { return SftpError(SftpErrorKind::timeout, "Timeout"); }

SftpError SftpError::unexpected_packet() { return SftpError(SftpErrorKind::unexpected_packet, "Unexpected packet"); }

SftpError SftpError::io(const std::string& text) { return SftpError(SftpErrorKind::io, fmt::format("I/O: {}", text)); }

SftpError SftpError::limit_exceeded(const std::string& text) {
  return SftpError(SftpErrorKind::limit_exceeded, fmt::format("Limit exceeded: {}", text));
}

SftpError SftpError::unexpected_behavior(const std::string& text) {
  return SftpError(SftpErrorKind::unexpected_behavior, fmt::format("Unexpected behavior: {}", text));
}

SftpError SftpError::not_regular_file(std::string text) {
  return SftpError(SftpErrorKind::not_regular_file, std::move(text));
}

}  // namespace velmar::ssh::sftp
