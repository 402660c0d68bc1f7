#pragma once
// The walk of folders by name that serves a search where no server command
// can: over SFTP when the server lacks find or grep, over FTP always. The
// folders come from an injected lister, so one engine serves both.
#include "search/search_lines.hpp"

#include <asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmar::search {

struct WalkEntry {
  std::string name;  // the server's bytes
  bool is_dir = false;
};

struct FolderListing {
  enum Outcome { listed, refused, lost };  // refused: this folder only; lost: the connection is gone
  Outcome outcome = listed;
  std::vector<WalkEntry> entries;
};

using FolderLister = std::function<asio::awaitable<FolderListing>(const std::string& folder)>;
using HitBatchSink = std::function<void(std::vector<SearchHit>)>;

inline constexpr unsigned kWalkDepthLimit = 16;  // folders this many levels below the root are still listed

struct WalkEnd {
  enum Reason { complete, cancelled, timeout, cap, lost };
  Reason reason = complete;
  std::uint64_t total = 0;
};

// The walk: depth first (the folder listed last first), names not plain or
// named node_modules, vendor, .git or .svn neither reported nor entered, a hit
// for every name that contains `query` (both lower-cased unless
// `case_sensitive`), one batch per folder, the stop flag and the deadline
// read before each folder, an end at the 1,000th hit. The lister and the sink
// are held by the walk itself: a coroutine outlives the caller's temporaries.
asio::awaitable<WalkEnd> walk_folders(std::string root, std::string query, bool case_sensitive,
                                      FolderLister list, std::shared_ptr<const std::atomic<bool>> stop,
                                      std::chrono::steady_clock::time_point deadline, HitBatchSink emit);

// A folder by the type field of its mode (mode & 0170000 == 0040000): the
// folder bit alone is also set for sockets (0140000) and block devices (0060000).
bool is_folder_mode(std::optional<std::uint32_t> mode);

// "/" + name under "/", else folder + "/" + name.
std::string child_path(std::string_view folder, std::string_view name);

}  // namespace velmar::search
