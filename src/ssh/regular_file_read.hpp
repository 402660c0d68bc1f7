#pragma once
// The one gate before a server file is opened for reading: STAT first, and only a regular file (or a link to one)
// goes on. OpenSSH's sftp-server opens in its single thread without O_NONBLOCK, so an OPEN of a FIFO blocks it, and
// with it every later request of that SFTP session; a device would be read for ever.
#include "ssh/sftp/sftp_file.hpp"
#include "ssh/sftp/sftp_session.hpp"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace velmar::ssh {

// "ce n'est pas un fichier ordinaire (tube nommé)" and so on, by the type bits of `permissions`; nothing for a
// regular file or when the server sent no permissions.
std::optional<std::string> not_regular_reason(const std::optional<std::uint32_t>& permissions);

// Throws SftpError (kind not_regular_file, the reason as its description) unless `attrs` name a regular file.
void require_regular_file(const sftp::SftpAttributes& attrs);

// STAT (links followed), then require_regular_file. Throws SftpError.
asio::awaitable<sftp::SftpAttributes> stat_regular_file(sftp::SftpSession& session, std::string path);

// stat_regular_file, then OPEN for reading. Throws SftpError.
asio::awaitable<sftp::SftpFile> open_regular_for_reading(std::shared_ptr<sftp::SftpSession> session, std::string path);

}  // namespace velmar::ssh
