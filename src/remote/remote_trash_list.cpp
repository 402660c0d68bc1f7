// sftp_trash_list: what lies in the trash of one folder, with the time of
// trashing and the former name read back from each stored name.
#include "remote/remote_admin_commands.hpp"
#include "remote/remote_paths_admin.hpp"
#include "remote/remote_trash_names.hpp"
#include "ssh/sftp/sftp_session.hpp"
#include "text/entry_records.hpp"
#include "text/text_codec.hpp"

#include <optional>

namespace velmar::remote {
namespace {

// The next listed entry that can stand as a trash entry, as JSON, or nothing when the listing is exhausted.
std::optional<Json> next_trash_entry(std::vector<ssh::sftp::SftpName>::const_iterator& next,
                                     std::vector<ssh::sftp::SftpName>::const_iterator end, const std::string& trash) {
  for (; next != end; ++next) {
    const auto& entry = *next;
    // Names are raw bytes; the raw-byte mapping gives UTF-8 that finds its way back.
    std::optional<std::string> shown = text::name_for_page(entry.filename);
    if (!shown || !text::is_plain_entry_name(*shown)) continue;
    std::string filename = std::move(*shown);
    auto stored = admin::read_trash_name(filename);
    Json item;
    item["path"] = admin::join_remote(trash, filename);
    item["name"] = std::move(stored.name);
    item["at"] = stored.at;
    item["isDir"] = entry.attrs.is_dir();
    item["size"] = entry.attrs.size.value_or(0);
    ++next;
    return item;
  }
  return std::nullopt;
}

}  // namespace

asio::awaitable<Json> sftp_trash_list(ssh::ConnectionPool& pool, std::string connection_id, std::string dir) {
  auto connection = co_await ssh::get_connection(pool, connection_id);
  std::string trash = admin::trash_folder_of(dir);
  std::vector<ssh::sftp::SftpName> listed;
  try {
    // Only a real folder is a trash: through a planted link, a purge would remove another's files.
    auto attrs = co_await connection->sftp().lstat(trash);
    if (!attrs.is_dir()) co_return Json::array();
    listed = co_await connection->sftp().read_dir(trash);
  } catch (const ssh::sftp::SftpError&) {
    // No trash yet, or none we may read: nothing to show.
    co_return Json::array();
  }
  Json entries = Json::array();
  auto next = listed.cbegin();
  while (auto entry = next_trash_entry(next, listed.cend(), trash)) entries.push_back(std::move(*entry));
  co_return entries;
}

}  // namespace velmar::remote
