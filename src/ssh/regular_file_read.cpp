/*
 * Judges a server file by its attributes and lets only an acceptable one reach the OPEN. The
 * reason text is made in one function, thrown as an exception by the next and passes through both
 * coroutines, so a refusal ends the work before any handle exists.
 */
#include "ssh/regular_file_read.hpp"

#include <fmt/format.h>

#include <string_view>

namespace velmar::ssh {

std::optional<std::string> not_regular_reason(const std::optional<std::uint32_t>& permissions) {
  if (!permissions) return std::nullopt;
  std::string_view kind;
  // The masked value is compared whole, because type codes share bits. For example, 0010644 leaves
  // 0010000, a named pipe, whatever its access rights.
  switch (*permissions & sftp::kModeTypeMask) {
    case sftp::kModeTypeRegular:
      return std::nullopt;
    case 0010000:
      kind = "tube nommé";
      break;
    case 0020000:
      kind = "périphérique en mode caractère";
      break;
    case 0060000:
      kind = "périphérique en mode bloc";
      break;
    case 0140000:
      kind = "socket";
      break;
    case sftp::kModeTypeDirectory:
      kind = "dossier";
      break;
    case 0120000:
      kind = "lien symbolique";
      break;
    default:
      kind = "type inconnu";
      break;
  }
  return fmt::format("ce n'est pas un fichier ordinaire ({})", kind);
}

void require_regular_file(const sftp::SftpAttributes& attrs) {
  if (std::optional<std::string> reason = not_regular_reason(attrs.permissions)) {
    throw sftp::SftpError::not_regular_file(std::move(*reason));
  }
}

asio::awaitable<sftp::SftpAttributes> stat_regular_file(sftp::SftpSession& session, std::string path) {
  sftp::SftpAttributes attrs = co_await session.stat(std::move(path));
  require_regular_file(attrs);
  co_return attrs;
}

asio::awaitable<sftp::SftpFile> open_regular_for_reading(std::shared_ptr<sftp::SftpSession> session, std::string path) {
  // `path` is copied and `session` only borrowed here, as the OPEN below still needs both.
  co_await stat_regular_file(*session, path);
  co_return co_await sftp::open_file(std::move(session), std::move(path), sftp::kOpenRead);
}

}  // namespace velmar::ssh
