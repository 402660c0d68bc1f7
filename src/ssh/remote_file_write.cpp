#include "ssh/remote_file_write.hpp"

#include "runtime/coded_error.hpp"
#include "runtime/command_error.hpp"
#include "ssh/sftp/sftp_file.hpp"
#include "ssh/sftp/sftp_packet.hpp"

#include <fmt/format.h>

#include <span>

namespace velmar::ssh {

asio::awaitable<void> write_remote_file(std::shared_ptr<SshConnection> connection, std::string path,
                                        std::string bytes) {
  connection->touch();
  // No attributes: a new file gets the server's default mode, an existing one
  // keeps its mode and owner.
  constexpr std::uint32_t kFlags = sftp::kOpenWrite | sftp::kOpenCreate | sftp::kOpenTruncate;
  sftp::SftpFile file;
  try {
    file = co_await sftp::open_file(connection->sftp_shared(), path, kFlags);
  } catch (const sftp::SftpError& error) {
    throw CommandError(runtime::coded_error("mkdir", fmt::format("{} : {}", path, error.description())));
  }
  try {
    std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    co_await file.session().write(file.handle(), 0, data);
  } catch (const sftp::SftpError& error) {
    throw CommandError(fmt::format("Écriture de {} impossible : {}", path, error.description()));
  }
  if (file.session().extensions().fsync) {
    try {
      co_await file.session().fsync(file.handle());
    } catch (const sftp::SftpError& error) {
      throw CommandError(fmt::format("Finalisation de {} impossible : {}", path, error.description()));
    }
  }
}

}  // namespace velmar::ssh
