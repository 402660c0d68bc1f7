#pragma once
// An open remote file that closes its handle when dropped, sending CLOSE
// without waiting for the reply.
#include "ssh/sftp/sftp_session.hpp"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace velmar::ssh::sftp {

class SftpFile {
 public:
  SftpFile() = default;  // holds no handle
  SftpFile(std::shared_ptr<SftpSession> session, std::string handle)
      : session_(std::move(session)), handle_(std::move(handle)) {}
  SftpFile(SftpFile&& other) noexcept = default;
  SftpFile& operator=(SftpFile&& other) noexcept;
  SftpFile(const SftpFile&) = delete;
  SftpFile& operator=(const SftpFile&) = delete;
  ~SftpFile();

  const std::string& handle() const { return handle_; }
  SftpSession& session() const { return *session_; }

  // Closes now and waits for the server's answer; the drop then sends nothing.
  asio::awaitable<void> close();

 private:
  void close_in_background();

  std::shared_ptr<SftpSession> session_;  // null once closed or moved from
  std::string handle_;
};

// OPEN on `path` with kOpenRead, kOpenWrite, … and the attributes for a new file.
asio::awaitable<SftpFile> open_file(std::shared_ptr<SftpSession> session, std::string path, std::uint32_t flags,
                                    SftpAttributes attrs = {});

}  // namespace velmar::ssh::sftp
