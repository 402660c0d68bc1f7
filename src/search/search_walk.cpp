/*
 * Walks a folder tree from an explicit stack of paths and depths, one awaited listing at a time.
 * Each pass pops a folder, checks the stop flag and the deadline, then turns its entries into hits
 * for the sink and subfolders for the stack. Paths on the stack stay in the server's bytes, while
 * matching and reports use decoded text. Whatever ends the walk, the total counts hits already
 * handed to the sink.
 */
#include "search/search_walk.hpp"

#include "search/search_request.hpp"
#include "text/entry_records.hpp"
#include "text/listing_order.hpp"
#include "text/text_codec.hpp"

#include <utility>

namespace velmar::search {

namespace {

bool is_kept_out(std::string_view name) {
  return name == "node_modules" || name == "vendor" || name == ".git" || name == ".svn";
}

}  // namespace

bool is_folder_mode(std::optional<std::uint32_t> mode) { return mode && (*mode & 0170000) == 0040000; }

std::string child_path(std::string_view folder, std::string_view name) {
  std::string child(folder == "/" ? "" : folder);
  child += '/';
  child += name;
  return child;
}

asio::awaitable<WalkEnd> walk_folders(std::string root, std::string query, bool case_sensitive,
                                      FolderLister list, std::shared_ptr<const std::atomic<bool>> stop,
                                      std::chrono::steady_clock::time_point deadline, HitBatchSink emit) {
  // An empty query is found in every name, so all entries kept by the filter become hits.
  const std::string pattern = case_sensitive ? std::move(query) : text::lower_case(query);
  std::vector<std::pair<std::string, unsigned>> stack{{std::move(root), 0}};
  WalkEnd end;
  while (!stack.empty()) {
    auto [folder, depth] = std::move(stack.back());
    stack.pop_back();
    if (stop->load()) {
      end.reason = WalkEnd::cancelled;
      co_return end;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      end.reason = WalkEnd::timeout;
      co_return end;
    }
    FolderListing listing = co_await list(folder);
    if (listing.outcome == FolderListing::lost) {
      end.reason = WalkEnd::lost;
      co_return end;
    }
    // A refused root therefore ends the walk as complete, with a total of 0.
    if (listing.outcome == FolderListing::refused) continue;
    std::vector<SearchHit> batch;
    for (WalkEntry& entry : listing.entries) {
      // Matched and reported as listings show names; listed again by the server's bytes.
      const std::string name = text::decode_text(entry.name);
      if (!text::is_plain_entry_name(name) || is_kept_out(name)) continue;
      std::string child = child_path(folder, entry.name);
      const bool matches = case_sensitive ? name.find(pattern) != std::string::npos
                                          : text::lower_case(name).find(pattern) != std::string::npos;
      if (matches) {
        batch.push_back(SearchHit{text::decode_text(child), std::nullopt, std::nullopt, entry.is_dir});
        // The batch goes out with the hit that reached the cap; the folder's remaining entries are
        // dropped.
        if (++end.total >= kSearchCap) {
          emit(std::move(batch));
          end.reason = WalkEnd::cap;
          co_return end;
        }
      }
      // Must stay after the hit is built, since it moves the path away. A folder at depth 15 still
      // pushes its children at 16; those are listed and matched, but push nothing.
      if (entry.is_dir && depth < kWalkDepthLimit) stack.emplace_back(std::move(child), depth + 1);
    }
    if (!batch.empty()) emit(std::move(batch));
  }
  co_return end;
}

}  // namespace velmar::search
