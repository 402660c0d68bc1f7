// Saving a text to a remote file, and the whole-file write other areas share.
#include "remote/remote_file_commands.hpp"
#include "runtime/coded_error.hpp"
#include "ssh/sftp/sftp_file.hpp"
#include "ssh/sftp/sftp_packet.hpp"
#include "text/text_codec.hpp"

#include <fmt/format.h>

#include <span>

namespace velmar::remote {

asio::awaitable<void> write_remote_file(std::shared_ptr<ssh::SshConnection> connection, std::string path,
                                        std::string bytes) {
  connection->touch();
  // No attributes: a new file gets the server's default mode, an existing one
  // keeps its mode and owner.
  constexpr std::uint32_t kFlags = ssh::sftp::kOpenWrite | ssh::sftp::kOpenCreate | ssh::sftp::kOpenTruncate;
  ssh::sftp::SftpFile file;
  try {
    file = co_await ssh::sftp::open_file(connection->sftp_shared(), path, kFlags);
  } catch (const ssh::sftp::SftpError& error) {
    throw CommandError(runtime::coded_error("mkdir", fmt::format("{} : {}", path, error.description())));
  }
  try {
    std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    co_await file.session().write(file.handle(), 0, data);
  } catch (const ssh::sftp::SftpError& error) {
    throw CommandError(fmt::format("Écriture de {} impossible : {}", path, error.description()));
  }
  if (file.session().extensions().fsync) {
    try {
      co_await file.session().fsync(file.handle());
    } catch (const ssh::sftp::SftpError& error) {
      throw CommandError(fmt::format("Finalisation de {} impossible : {}", path, error.description()));
    }
  }
}

asio::awaitable<Json> sftp_write_text(ssh::ConnectionPool& pool, std::string connection_id, std::string path,
                                      std::string content) {
  auto connection = co_await ssh::get_connection(pool, connection_id);
  std::string bytes = text::encode_text(content);
  co_await write_remote_file(std::move(connection), std::move(path), std::move(bytes));
  co_return Json(nullptr);
}

}  // namespace velmar::remote
