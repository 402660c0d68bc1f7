#include "transfer/remote_placement.hpp"

#include "runtime/diag.hpp"

namespace velmar::transfer {

namespace sftp = ssh::sftp;

asio::awaitable<void> place_remote_partial(sftp::SftpSession& session, std::string partial, std::string target) {
  std::optional<std::uint32_t> kept_mode;
  try {
    sftp::SftpAttributes existing = co_await session.stat(target);
    if (existing.permissions && !existing.is_dir()) kept_mode = *existing.permissions & 07777;
  } catch (const sftp::SftpError&) {
    // Nothing there (or nothing readable): the server's defaults stay.
  }
  if (kept_mode) {
    sftp::SftpAttributes mode;
    mode.permissions = *kept_mode;
    // Some mounts refuse SETSTAT; the file still belongs in place, with the mode it was created with.
    try {
      co_await session.setstat(partial, mode);
    } catch (const sftp::SftpError& error) {
      runtime::diag("mode {:o} non reporté sur {} : {}", *kept_mode, partial, error.description());
    }
  }
  if (session.extensions().posix_rename) {
    co_await session.posix_rename(std::move(partial), std::move(target));
    co_return;
  }
  try {
    co_await session.remove(target);
  } catch (const sftp::SftpError&) {
    // A missing target is no error; a folder there makes the rename fail.
  }
  co_await session.rename(std::move(partial), std::move(target));
}

}  // namespace velmar::transfer
