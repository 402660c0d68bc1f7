#pragma once
// What the machine gives an SSH connect: the home folder, known_hosts and
// the stored secret of the profile it names.
#include "ftp/ftp_commands.hpp"
#include "runtime/secret_text.hpp"
#include "ssh/establish_session.hpp"

#include <asio/thread_pool.hpp>

#include <optional>
#include <string>

namespace velmar::app {

struct ProfileTarget {
  std::string profile_id;
  std::string host;
  std::uint16_t port = 22;
  std::string user;
  // When set, the saved profile must name it too ("sftp" for a profile without one).
  std::optional<std::string> protocol;
};

// The stored secret of the profile, used only when the saved profile names
// the same host, port and user (and protocol, when asked). Blocks (keyring,
// file), so never on a worker.
std::optional<runtime::SecretText> matching_profile_secret(const ProfileTarget& target);

// The lookup runs on `blocking`, so a keyring prompt holds no runtime worker
// and the attempt's cancel abandons the wait.
ssh::ConnectEnvironment default_connect_environment(asio::thread_pool& blocking);

// The same for an FTP connect: the profile must be an "ftps" one for a secure connect, an "ftp" one otherwise, so
// one profile's secret never goes to another server, nor an FTPS secret in clear.
ftp::FtpProfileSecret ftp_profile_secret(asio::thread_pool& blocking);

}  // namespace velmar::app
