#pragma once
// Turns one connect request into a pooled SSH connection with a running SFTP
// session: TCP, key exchange with the host-key check, the profile's secret,
// password or key authentication, the "sftp" subsystem, the pool. It may be
// abandoned at any wait; what it opened is then closed.
#include "ssh/connection_pool.hpp"
#include "ssh/session/ssh_session.hpp"
#include "ssh/sftp/sftp_session.hpp"

#include <asio/awaitable.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velmar::ssh {

struct ConnectParams {
  std::string host;
  std::uint16_t port = 22;
  std::string user;
  std::optional<std::string> password;
  std::optional<std::string> key_path;
  std::optional<std::string> key_passphrase;
  std::optional<std::string> accept_new_key;
  std::optional<std::string> profile_id;
  std::optional<std::string> auth_method;

  ConnectParams() = default;
  ConnectParams(ConnectParams&&) = default;
  ConnectParams& operator=(ConnectParams&&) = default;
  ~ConnectParams();  // wipes the secrets
};

// What the machine gives the connect; tests replace parts of it.
struct ConnectEnvironment {
  std::optional<std::filesystem::path> home;         // base of "~/" and of the default keys
  std::optional<std::filesystem::path> known_hosts;  // nullopt: no home folder
  SessionSettings session;
  sftp::SftpOptions sftp;
  // The stored secret for the connect, or nothing; throws CommandError when the store fails.
  std::function<std::optional<std::string>(const ConnectParams&)> profile_secret;
};

ConnectEnvironment default_connect_environment();

// The stored secret of `profile_id`, used only when the saved profile names
// the same host, port and user as the connect.
std::optional<std::string> matching_profile_secret(const ConnectParams& params);

// The new connection id. Throws CommandError with the answer's text.
asio::awaitable<std::string> establish_ssh_session(ConnectionPool& pool, ConnectParams params,
                                                   ConnectEnvironment environment);

}  // namespace velmar::ssh
