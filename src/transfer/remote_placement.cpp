#include "transfer/remote_placement.hpp"

#include "runtime/diag.hpp"

#include <fmt/format.h>

namespace velmar::transfer {

namespace sftp = ssh::sftp;

namespace {

asio::awaitable<TargetMode> look_at_target(sftp::SftpSession& session, std::string target) {
  TargetMode found;
  try {
    sftp::SftpAttributes existing = co_await session.stat(std::move(target));
    if (existing.permissions && !existing.is_dir()) found.bits = *existing.permissions & 07777;
  } catch (const sftp::SftpError&) {
    // Nothing there (or nothing readable): the server's defaults stay.
  }
  co_return found;
}

}  // namespace

asio::awaitable<void> place_remote_partial(sftp::SftpSession& session, std::string partial, std::string target,
                                           std::optional<std::uint32_t> modified, std::optional<TargetMode> known) {
  if (!known) known = co_await look_at_target(session, target);
  const std::optional<std::uint32_t> kept_mode = known->bits;
  if (kept_mode || modified) {
    sftp::SftpAttributes carried;
    carried.permissions = kept_mode;
    // SFTP v3 sets both times at once: the access time is taken along with the modification time.
    if (modified) carried.times = sftp::SftpTimes{*modified, *modified};
    // Some mounts refuse SETSTAT; the file still belongs in place, with the mode and time it was created with.
    try {
      co_await session.setstat(partial, carried);
    } catch (const sftp::SftpError& error) {
      const std::string what = !kept_mode ? std::string("date de modification non reportée")
                               : modified ? fmt::format("mode {:o} et date de modification non reportés", *kept_mode)
                                          : fmt::format("mode {:o} non reporté", *kept_mode);
      runtime::diag("{} sur {} : {}", what, partial, error.description());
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
