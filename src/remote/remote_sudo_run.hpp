#pragma once
// Running one prepared privileged operation under sudo, then checking over
// SFTP that it took effect: a shell that runs nothing (an SFTP-only account,
// a channel closed without status) must not pass for success.
#include "remote/remote_sudo_command.hpp"
#include "ssh/ssh_connection.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::remote::admin {

// Nothing on success, else the error text. The password goes to sudo's
// standard input only. `limit` bounds every operation but rm_dir and chmod_r.
asio::awaitable<std::optional<std::string>> run_sudo(ssh::SshConnection& connection, const PreparedSudo& prepared,
                                                     std::string_view password,
                                                     std::chrono::steady_clock::duration limit);

// For a rename: "La destination existe déjà : {}" when SFTP sees the target.
asio::awaitable<std::optional<std::string>> check_rename_target(ssh::SshConnection& connection,
                                                                const PreparedSudo& prepared);

}  // namespace velmar::remote::admin
