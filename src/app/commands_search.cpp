// Bindings of the remote search commands.
#include "app/command_table.hpp"
#include "app/search_ftp_lister.hpp"

namespace velmar::app {

namespace {

// Both entries leave the second slot null and fill the third, the slot for handlers that return an
// awaitable. They take arguments and context by value, so both live in the coroutine frame across
// a suspension.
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
       // Captures the AppServices pointer rather than the context, whose copy ends with this
       // coroutine; the services must outlive the last event of the search.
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

// The span points at a static array, so it stays valid until the program ends.
std::span<const CommandEntry> search_command_entries() { return kCommands; }

}  // namespace velmar::app
