/*
 * Ties a server handle to an object's lifetime: open_file() awaits OPEN and wraps the result, and
 * CLOSE later goes out either awaited through close() or unawaited on destruction or reassignment.
 * A null session_ means nothing is left to close.
 */
#include "ssh/sftp/sftp_file.hpp"

namespace velmar::ssh::sftp {

SftpFile& SftpFile::operator=(SftpFile&& other) noexcept {
  if (this != &other) {
    close_in_background();
    session_ = std::move(other.session_);
    handle_ = std::move(other.handle_);
  }
  return *this;
}

SftpFile::~SftpFile() { close_in_background(); }

void SftpFile::close_in_background() {
  if (session_) std::exchange(session_, nullptr)->close_no_wait(handle_);
}

asio::awaitable<void> SftpFile::close() {
  // Emptied before the wait, so the destructor sends no second CLOSE even if this one throws.
  std::shared_ptr<SftpSession> session = std::exchange(session_, nullptr);
  if (session) co_await session->close(handle_);
}

asio::awaitable<SftpFile> open_file(std::shared_ptr<SftpSession> session, std::string path, std::uint32_t flags,
                                    SftpAttributes attrs) {
  std::string handle = co_await session->open(std::move(path), flags, std::move(attrs));
  co_return SftpFile(std::move(session), std::move(handle));
}

}  // namespace velmar::ssh::sftp
