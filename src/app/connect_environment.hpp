#pragma once
// What the machine gives an SSH connect: the home folder, known_hosts and
// the stored secret of the profile it names.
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
};

// The stored secret of the profile, used only when the saved profile names
// the same host, port and user. Blocks (keyring, file), so never on a worker.
std::optional<runtime::SecretText> matching_profile_secret(const ProfileTarget& target);

// The lookup runs on `blocking`, so a keyring prompt holds no runtime worker
// and the attempt's cancel abandons the wait.
ssh::ConnectEnvironment default_connect_environment(asio::thread_pool& blocking);

}  // namespace velmar::app
