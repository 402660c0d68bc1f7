#include "app/search_ftp_lister.hpp"

#include "ftp/ftp_commands.hpp"
#include "ftp/ftp_reply.hpp"

namespace velmar::app {

search::FolderLister ftp_folder_lister(std::shared_ptr<ftp::FtpConnection> connection) {
  return [connection](const std::string& folder) -> asio::awaitable<search::FolderListing> {
    search::FolderListing listing;
    std::vector<ftp::ListingEntry> entries;
    {
      auto guard = co_await connection->control_lock().lock();
      try {
        entries = co_await ftp::read_listing(connection->session(), folder);
      } catch (const ftp::FtpError&) {
        listing.outcome = connection->session().broken() ? search::FolderListing::lost
                                                          : search::FolderListing::refused;
      }
    }
    if (listing.outcome != search::FolderListing::listed) co_return listing;
    // The names' own bytes: the walk lists its folders with them and shows them through the codec.
    for (ftp::ListingEntry& entry : entries) {
      // A link is neither entered nor reported as a folder.
      listing.entries.push_back(
          search::WalkEntry{std::move(entry.name_bytes), entry.kind == ftp::ListingKind::folder});
    }
    co_return listing;
  };
}

search::FtpListerOpener ftp_lister_opener(ftp::FtpPool& pool) {
  return [&pool](const std::string& connection_id) -> asio::awaitable<search::FolderLister> {
    co_return ftp_folder_lister(co_await ftp::get_ftp_connection(pool, connection_id));
  };
}

}  // namespace velmar::app
