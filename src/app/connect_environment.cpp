/*
 * Looks up the secret of a saved profile and hands it out when the connect target agrees with what
 * was saved. The SSH and FTP callbacks copy the target out of the connect parameters and run the
 * same lookup as a job on the blocking pool. An empty answer does not tell an unreadable store
 * from a profile that is missing or does not match.
 */
#include "app/connect_environment.hpp"

#include "platform/folders.hpp"
#include "profiles/profile_secrets.hpp"
#include "profiles/profile_store.hpp"
#include "runtime/blocking_job.hpp"
#include "ssh/host_keys/host_key_verifier.hpp"

#include <algorithm>
#include <filesystem>

namespace velmar::app {

std::optional<runtime::SecretText> matching_profile_secret(const ProfileTarget& target) {
  std::vector<profiles::Profile> saved;
  try {
    saved = profiles::load_profiles();
  } catch (const std::exception&) {
    return std::nullopt;  // an unreadable store vouches for no profile
  }
  auto found = std::find_if(saved.begin(), saved.end(),
                            [&](const profiles::Profile& profile) { return profile.id == target.profile_id; });
  // Host, port and user must be equal to the saved ones: a profile saved for port 22 gives nothing
  // to a target on 2222. A target without a protocol skips the last test.
  if (found == saved.end() || found->host != target.host || found->port != target.port ||
      found->user != target.user || (target.protocol && found->protocol.value_or("sftp") != *target.protocol)) {
    return std::nullopt;
  }
  return profiles::read_profile_secret(target.profile_id);
}

ssh::ConnectEnvironment default_connect_environment(asio::thread_pool& blocking) {
  ssh::ConnectEnvironment environment;
  environment.home = platform::home_dir();
  environment.known_hosts = ssh::default_known_hosts_path();
  environment.lookups = &blocking;
  environment.profile_secret = [&blocking](const ssh::ConnectParams& params) {
    // Dereferences profile_id, so the callback may be called just for parameters that name a
    // profile. The protocol stays empty here and is not compared.
    ProfileTarget target{*params.profile_id, params.host, params.port, params.user};
    return runtime::run_blocking(blocking, [target = std::move(target)] { return matching_profile_secret(target); });
  };
  return environment;
}

ftp::FtpProfileSecret ftp_profile_secret(asio::thread_pool& blocking) {
  return [&blocking](const ftp::FtpConnectParams& params) {
    ProfileTarget target{*params.profile_id, params.host, params.port, params.user,
                         std::string(params.secure ? "ftps" : "ftp")};
    return runtime::run_blocking(blocking, [target = std::move(target)] { return matching_profile_secret(target); });
  };
}

}  // namespace velmar::app
