#include "transfer/remote_partial.hpp"

#include "transfer/transfer_outcome.hpp"

#include <fmt/format.h>

namespace velmar::transfer {

namespace sftp = ssh::sftp;

namespace {

[[noreturn]] void fail(std::string text) { throw TransferFailure{std::move(text)}; }

constexpr std::uint32_t kModeTypeMask = 0170000;
constexpr std::uint32_t kModeTypeRegular = 0100000;

bool is_regular(const sftp::SftpAttributes& attrs) {
  return attrs.permissions && (*attrs.permissions & kModeTypeMask) == kModeTypeRegular;
}

bool is_missing(const sftp::SftpError& error) {
  return error.kind() == sftp::SftpErrorKind::status && error.status_code() == sftp::kStatusNoSuchFile;
}

}  // namespace

asio::awaitable<RemotePartial> open_remote_partial(std::shared_ptr<sftp::SftpSession> session, std::string partial,
                                                   std::string target, bool resume, std::uint64_t limit) {
  RemotePartial opened;
  if (resume) {
    std::optional<sftp::SftpAttributes> kept;
    std::optional<std::string> error;
    try {
      kept = co_await session->lstat(partial);
    } catch (const sftp::SftpError& failure) {
      if (!is_missing(failure)) error = fmt::format("Reprise de {} impossible : {}", partial, failure.description());
    }
    if (error) fail(std::move(*error));
    if (kept && !is_regular(*kept)) fail(fmt::format("Reprise de {} refusée : ce n'est pas un fichier ordinaire.", partial));
    // A partial longer than the file holds bytes that are not the file's: start again.
    if (kept && kept->size && *kept->size <= limit) {
      try {
        opened.file = co_await sftp::open_file(session, partial, sftp::kOpenWrite);
      } catch (const sftp::SftpError& failure) {
        error = fmt::format("Reprise de {} impossible : {}", partial, failure.description());
      }
      if (error) fail(std::move(*error));
      opened.offset = *kept->size;
      co_return opened;
    }
  }

  sftp::SftpAttributes create;
  opened.target_mode = TargetMode{};
  try {
    sftp::SftpAttributes existing = co_await session->stat(target);
    if (existing.permissions && is_regular(existing)) create.permissions = *existing.permissions & 07777;
    if (existing.permissions && !existing.is_dir()) opened.target_mode->bits = *existing.permissions & 07777;
  } catch (const sftp::SftpError&) {
    // Nothing there: the server's defaults.
  }
  constexpr std::uint32_t kCreateAlone = sftp::kOpenWrite | sftp::kOpenCreate | sftp::kOpenExclusive;
  std::optional<std::string> error;
  try {
    opened.file = co_await sftp::open_file(session, partial, kCreateAlone, create);
    co_return opened;
  } catch (const sftp::SftpError& failure) {
    // Only a server's refusal may come from a stale partial; a lost session fails as it is.
    if (failure.kind() != sftp::SftpErrorKind::status) {
      error = fmt::format("Création de {} impossible : {}", partial, failure.description());
    }
  }
  if (error) fail(std::move(*error));
  // Something holds the name: removed, then the exclusive open once more (a folder there still makes it fail).
  try {
    co_await session->remove(partial);
  } catch (const sftp::SftpError&) {
    // Not removable: the open below says why.
  }
  try {
    opened.file = co_await sftp::open_file(session, partial, kCreateAlone, create);
  } catch (const sftp::SftpError& failure) {
    error = fmt::format("Création de {} impossible : {}", partial, failure.description());
  }
  if (error) fail(std::move(*error));
  co_return opened;
}

}  // namespace velmar::transfer
