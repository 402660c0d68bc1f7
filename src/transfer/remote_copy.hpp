#pragma once
// `sftp_transfer_remote`: one regular file from one pooled SSH connection to
// another, through the client, into "<toPath>.velmarpart" and then into place.
#include "ssh/ssh_connection.hpp"
#include "transfer/transfer_services.hpp"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <string>

namespace velmar::transfer {

struct RemoteCopyRequest {
  std::string from_connection;
  std::string from_path;
  std::string to_connection;
  std::string to_path;
  std::string transfer_id;
};

// Creates the missing parent folders of `to_path` from the root down; throws
// TransferFailure "Création du dossier {} impossible côté destination : {}".
asio::awaitable<void> ensure_destination_folders(ssh::SshConnection& destination, const std::string& to_path);

// The byte count, or a CommandError with the answer's text.
asio::awaitable<std::uint64_t> sftp_transfer_remote(TransferServices services, RemoteCopyRequest request);

}  // namespace velmar::transfer
