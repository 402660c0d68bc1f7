#pragma once
// Remote searches: the start command (SSH command line or walk of folders),
// the runner that streams the hits as "search:hit" and ends each search with
// one "search:done" or "search:error", and the stop command.
#include "runtime/json_read.hpp"
#include "search/search_registry.hpp"
#include "search/search_walk.hpp"
#include "ssh/connection_pool.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::search {

// Sends one event to every window; any thread, failures ignored.
using SearchEvents = std::function<void(std::string_view event, const Json& payload)>;

struct SearchRequest {
  std::string connection_id;
  std::string root;     // the server's bytes
  std::string pattern;  // POSIX extended regular expression
  bool content = false;
  bool case_sensitive = false;
  std::optional<std::string> plain;  // the literal query, when it is not a regular expression
};

// A lister over an FTP connection, found by its id (the lookup's error is the command's).
using FtpListerOpener = std::function<asio::awaitable<FolderLister>(const std::string& connection_id)>;

struct SearchLimits {
  std::chrono::steady_clock::duration deadline = std::chrono::seconds(60);  // per phase
};

// "search-{n}" once the search runs; its events follow.
asio::awaitable<Json> search_start(ssh::ConnectionPool& pool, SearchRegistry& registry, SearchEvents events,
                                   FtpListerOpener open_ftp, SearchRequest request, SearchLimits limits = {});
// Null whether or not the id named a running search.
Json search_stop(SearchRegistry& registry, const std::string& search_id);

// Folders over the connection's SFTP session; a transport failure is a lost connection.
FolderLister sftp_folder_lister(std::shared_ptr<ssh::SshConnection> connection);

inline constexpr std::string_view kLostConnection = "La connexion a été perdue pendant la recherche.";

}  // namespace velmar::search
