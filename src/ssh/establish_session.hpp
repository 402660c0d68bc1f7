#pragma once
// Turns one connect request into a pooled SSH connection with a running SFTP
// session: TCP, key exchange with the host-key check, the profile's secret,
// password or key authentication, the "sftp" subsystem, the pool. It may be
// abandoned at any wait; what it opened is then closed.
#include "runtime/secret_text.hpp"
#include "ssh/connection_pool.hpp"
#include "ssh/session/ssh_session.hpp"
#include "ssh/sftp/sftp_session.hpp"

#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velmar::ssh {

struct ConnectParams {
  std::string host;
  std::uint16_t port = 22;
  std::string user;
  std::optional<runtime::SecretText> password;
  std::optional<std::string> key_path;
  std::optional<runtime::SecretText> key_passphrase;
  std::optional<std::string> accept_new_key;
  std::optional<std::string> profile_id;
  std::optional<std::string> auth_method;
};

// What the machine gives the connect; tests replace parts of it.
struct ConnectEnvironment {
  std::optional<std::filesystem::path> home;         // base of "~/" and of the default keys
  std::optional<std::filesystem::path> known_hosts;  // nullopt: no home folder
  SessionSettings session;
  sftp::SftpOptions sftp;
  asio::thread_pool* lookups = nullptr;  // the pool for blocking work: host names resolved, key files read
  // The stored secret for a connect that names a profile, or nothing; throws
  // CommandError when the store fails. Abandoned with the attempt.
  std::function<asio::awaitable<std::optional<runtime::SecretText>>(const ConnectParams&)> profile_secret;
};

// The new connection id. Throws CommandError with the answer's text, and
// "VELMAR_CANCELLED" when `abandoned` answers true as the connection would
// join the pool: a cancel never leaves a connection behind.
asio::awaitable<std::string> establish_ssh_session(ConnectionPool& pool, ConnectParams params,
                                                   ConnectEnvironment environment,
                                                   std::function<bool()> abandoned = {});

}  // namespace velmar::ssh
