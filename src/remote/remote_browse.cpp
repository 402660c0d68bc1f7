// Listing a folder, examining a path and finding the home folder over SFTP.
#include "text/listing_order.hpp"
#include "remote/remote_file_commands.hpp"
#include "runtime/coded_error.hpp"
#include "ssh/sftp/sftp_session.hpp"
#include "text/text_codec.hpp"

#include <fmt/format.h>

namespace velmar::remote {

std::optional<text::EntryInfo> entry_info_from_sftp(const ssh::sftp::SftpName& entry) {
  // A name that is not UTF-8 goes through the raw-byte mapping, so the path the
  // page builds from it names this entry and no other.
  std::optional<std::string> name = text::name_for_page(entry.filename);
  if (!name || !text::is_plain_entry_name(*name)) return std::nullopt;
  const ssh::sftp::SftpAttributes& attrs = entry.attrs;
  text::EntryInfo info;
  info.name = std::move(*name);
  info.is_dir = attrs.is_dir();
  info.size = attrs.size.value_or(0);
  if (attrs.permissions) info.mode = *attrs.permissions & 07777;
  if (attrs.times) info.mtime = static_cast<std::int64_t>(attrs.times->mtime);
  return info;
}

asio::awaitable<Json> sftp_list_dir(ssh::ConnectionPool& pool, std::string connection_id, std::string path) {
  auto connection = co_await ssh::get_connection(pool, connection_id);
  std::vector<ssh::sftp::SftpName> entries;
  try {
    entries = co_await connection->sftp().read_dir(path);
  } catch (const ssh::sftp::SftpError& error) {
    throw CommandError(runtime::coded_error("read_dir", fmt::format("{} : {}", path, error.description())));
  }
  std::vector<text::EntryInfo> listing;
  listing.reserve(entries.size());
  for (const auto& entry : entries) {
    if (auto info = entry_info_from_sftp(entry)) listing.push_back(std::move(*info));
  }
  text::sort_entries_dirs_first(listing);
  co_return Json(text::entry_list_json(listing));
}

asio::awaitable<Json> sftp_stat(ssh::ConnectionPool& pool, std::string connection_id, std::string path) {
  auto connection = co_await ssh::get_connection(pool, connection_id);
  text::EntryStat answer;
  try {
    ssh::sftp::SftpAttributes attrs = co_await connection->sftp().stat(path);
    answer.exists = true;
    answer.isDir = attrs.is_dir();
    answer.size = attrs.size.value_or(0);
    answer.mtime = attrs.times ? attrs.times->mtime : 0;
  } catch (const ssh::sftp::SftpError& error) {
    // Only the server's own "no such file" means not there; a refusal, a time-out or a broken connection
    // leaves it unknown, and the page must not take that for absent (it would write over the file unasked).
    if (error.kind() != ssh::sftp::SftpErrorKind::status || error.status_code() != ssh::sftp::kStatusNoSuchFile) {
      throw CommandError(fmt::format("Examen de {} impossible : {}", path, error.description()));
    }
  }
  co_return Json(text::entry_stat_json(answer));
}

asio::awaitable<Json> sftp_home_dir(ssh::ConnectionPool& pool, std::string connection_id) {
  auto connection = co_await ssh::get_connection(pool, connection_id);
  std::string home;
  try {
    home = co_await connection->sftp().realpath(".");
  } catch (const ssh::sftp::SftpError& error) {
    throw CommandError(fmt::format("Dossier personnel introuvable : {}", error.description()));
  }
  co_return Json(text::to_utf8_lossy(home));
}

}  // namespace velmar::remote
