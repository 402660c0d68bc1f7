#pragma once
// The whole-file write to a server that the remote pane's saves and the edit sessions share.
#include "ssh/ssh_connection.hpp"

#include <asio/awaitable.hpp>

#include <memory>
#include <string>

namespace velmar::ssh {

// Writes the whole file (created when missing, emptied first when present, its mode and owner kept), flushed
// when the server offers fsync. Counts as use of the connection. Throws CommandError: a failed open carries the
// "mkdir" code, a failed write "Écriture de {} impossible : {}", a failed flush "Finalisation de {} impossible : {}".
asio::awaitable<void> write_remote_file(std::shared_ptr<SshConnection> connection, std::string path, std::string bytes);

}  // namespace velmar::ssh
