#include "app/search_ftp_lister.hpp"

#include "ftp/ftp_commands.hpp"
#include "ftp/ftp_reply.hpp"
#include "ftp/listing_parser.hpp"

namespace velmar::app {

search::FolderLister ftp_folder_lister(std::shared_ptr<ftp::FtpConnection> connection) {
  return [connection](const std::string& folder) -> asio::awaitable<search::FolderListing> {
    search::FolderListing listing;
    std::string data;
    {
      auto guard = co_await connection->control_lock().lock();
      try {
        data = co_await connection->session().list(folder);
      } catch (const ftp::FtpError&) {
        listing.outcome = connection->session().broken() ? search::FolderListing::lost
                                                          : search::FolderListing::refused;
      }
    }
    if (listing.outcome != search::FolderListing::listed) co_return listing;
    // The lock is already released: other commands run while the lines are read.
    const std::int64_t now = ftp::unix_now();
    for (const std::string& line : ftp::listing_lines(data)) {
      auto entry = ftp::listing_entry(line, now);
      if (!entry) continue;
      // A link is neither entered nor reported as a folder.
      listing.entries.push_back(search::WalkEntry{entry->info.name, entry->kind == ftp::ListingKind::folder});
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
