// Bindings of the remote search commands, and the FTP lister of their walks.
#include "app/command_table.hpp"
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

namespace {

const CommandEntry kCommands[] = {
    {"search_start", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       search::SearchRequest request;
       request.connection_id = a.required<std::string>("connectionId");
       request.root = path_bytes_from_page(a.required<std::string>("root"));
       request.pattern = a.required<std::string>("pattern");
       request.content = a.required<bool>("content");
       request.case_sensitive = a.required<bool>("caseSensitive");
       request.plain = a.optional<std::string>("plain");
       AppServices* app = c.app;
       auto events = [app](std::string_view event, const Json& payload) { app->events.emit_all(event, payload); };
       co_return co_await search::search_start(c.state<ssh::ConnectionPool>(), c.state<search::SearchRegistry>(),
                                               std::move(events), ftp_lister_opener(c.state<ftp::FtpPool>()),
                                               std::move(request));
     }},
    {"search_stop", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       co_return search::search_stop(c.state<search::SearchRegistry>(), a.required<std::string>("searchId"));
     }},
};

}  // namespace

std::span<const CommandEntry> search_command_entries() { return kCommands; }

}  // namespace velmar::app
