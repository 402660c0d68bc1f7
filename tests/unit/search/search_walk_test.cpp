// The walk of folders over a lister made of a table: order, name rules, depth, cap, endings.
#include "search/search_walk.hpp"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace velmar::search {
namespace {

using Tree = std::map<std::string, FolderListing>;

FolderListing folder(std::vector<WalkEntry> entries) { return FolderListing{FolderListing::listed, std::move(entries)}; }

// A record of one walk: how it ended, one entry in `batches` for each call of the hit callback,
// and in `listed` every path asked of the lister in order, including those it refused.
struct Walk {
  WalkEnd end;
  std::vector<std::vector<SearchHit>> batches;
  std::vector<std::string> listed;

  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& batch : batches) {
      // The slash is added here to make folders visible in the comparisons; the path of the hit
      // does not carry it.
      for (const auto& hit : batch) out.push_back(hit.path + (hit.is_dir ? "/" : ""));
    }
    return out;
  }
};

// `stop_after`: the stop flag is set once that many folders have been listed.
Walk walk(const Tree& tree, std::string root, std::string query, bool case_sensitive = false,
          std::size_t stop_after = SIZE_MAX, bool late = false) {
  Walk out;
  auto stop = std::make_shared<std::atomic<bool>>(false);
  // The lister holds references to `out`, `stop` and `tree`. That is sound because the coroutine
  // finishes within io.run() below, while all three still exist.
  FolderLister lister = [&](const std::string& path) -> asio::awaitable<FolderListing> {
    out.listed.push_back(path);
    // The flag is set before the listing is handed back, so the walk receives a good listing and a
    // stop at the same moment.
    if (out.listed.size() >= stop_after) stop->store(true);
    auto found = tree.find(path);
    // A path that is not in the table is answered as refused, so a test makes a folder fail simply
    // by leaving it out.
    co_return found != tree.end() ? found->second : FolderListing{FolderListing::refused, {}};
  };
  asio::io_context io;
  // A late walk starts with its deadline one second in the past. The others get an hour, so a slow
  // machine cannot turn them into timeouts.
  const auto deadline = late ? std::chrono::steady_clock::now() - std::chrono::seconds(1)
                             : std::chrono::steady_clock::now() + std::chrono::hours(1);
  auto future = asio::co_spawn(io,
                               walk_folders(std::move(root), std::move(query), case_sensitive, lister, stop, deadline,
                                            [&](std::vector<SearchHit> hits) { out.batches.push_back(hits); }),
                               asio::use_future);
  // No other thread runs the context, so this must come before future.get(), which would otherwise
  // wait for ever. It returns once the coroutine is done, and get() then rethrows an exception the
  // walk may have thrown.
  io.run();
  out.end = future.get();
  return out;
}

TEST(SearchWalk, NamesOrderAndFolders) {
  // /srv/vendor holds a matching file on purpose: if the walk entered that folder, the total would
  // be 5 instead of 4. "docs" does not match but is still entered, since its content may.
  const Tree tree = {
      {"/srv", folder({{"README.md", false}, {"docs", true}, {"Readme.txt", false}, {"readme-dir", true},
                       {"vendor", true}, {".git", true}, {"node_modules", true}, {".svn", true}, {"bad\nname", false}})},
      {"/srv/docs", folder({{"readme", false}})},
      {"/srv/readme-dir", folder({{"x", false}})},
      {"/srv/vendor", folder({{"readme", false}})},
  };
  Walk out = walk(tree, "/srv", "README");
  EXPECT_EQ(out.end.reason, WalkEnd::complete);
  EXPECT_EQ(out.end.total, 4u);
  // One batch per folder; the folder listed last is walked first; a matching folder is entered.
  EXPECT_EQ(out.batches.size(), 2u);
  // /srv sends three hits in listing order. readme-dir is visited next but holds no match, so it
  // sends no batch, and the readme of docs comes last.
  EXPECT_EQ(out.paths(), (std::vector<std::string>{"/srv/README.md", "/srv/Readme.txt", "/srv/readme-dir/",
                                                   "/srv/docs/readme"}));
  EXPECT_EQ(out.listed, (std::vector<std::string>{"/srv", "/srv/readme-dir", "/srv/docs"}));
  EXPECT_EQ(walk(tree, "/srv", "README", true).paths(), (std::vector<std::string>{"/srv/README.md"}));
}

TEST(SearchWalk, RootSlashAndNonUtf8Names) {
  const Tree tree = {{"/", folder({{"srv", true}, {"caf\xe9", false}})}, {"/srv", folder({})}};
  Walk out = walk(tree, "/", "sr");
  // Joining a name to the root "/" must give "/srv" and not "//srv", both in the hit and in the
  // path asked of the lister.
  EXPECT_EQ(out.paths(), (std::vector<std::string>{"/srv/"}));
  EXPECT_EQ(out.listed, (std::vector<std::string>{"/", "/srv"}));
  // Matched and reported in the listings' form; listed again by the server's bytes.
  EXPECT_EQ(walk(tree, "/", "caf").paths(), (std::vector<std::string>{"/caf\xee\x83\xa9"}));
}

TEST(SearchWalk, SixteenLevelsBelowTheRoot) {
  Tree tree;
  std::string path = "/r";
  // Builds 18 nested folders, depths 0 to 17, one more than the walk may list. Each has its own
  // hit file, so hit17 exists and must not be reported.
  for (int depth = 0; depth <= 17; ++depth) {
    tree[path] = folder({{"d", true}, {"hit" + std::to_string(depth), false}});
    path += "/d";
  }
  Walk out = walk(tree, "/r", "hit");
  EXPECT_EQ(out.listed.size(), 17u);  // the root and 16 levels
  EXPECT_EQ(out.end.total, 17u);
  std::string deepest = "/r";
  for (int i = 0; i < 16; ++i) deepest += "/d";
  EXPECT_EQ(out.paths().back(), deepest + "/hit16");
}

TEST(SearchWalk, CapInTheMiddleOfAFolder) {
  std::vector<WalkEntry> many;
  for (int i = 0; i < 1500; ++i) many.push_back({"match" + std::to_string(i), false});
  // "sub" has no m in it, so the top folder gives one hit, m0. The cap of 1000 then leaves room
  // for 999 of the 1500 in /a/sub, match0 to match998, and these still go out as one batch.
  const Tree tree = {{"/a", folder({{"sub", true}, {"m0", false}})}, {"/a/sub", folder(many)}};
  Walk out = walk(tree, "/a", "m");
  EXPECT_EQ(out.end.reason, WalkEnd::cap);
  EXPECT_EQ(out.end.total, 1000u);
  ASSERT_EQ(out.batches.size(), 2u);
  EXPECT_EQ(out.batches[1].size(), 999u);
  EXPECT_EQ(out.batches[1].back().path, "/a/sub/match998");
}

TEST(SearchWalk, EndingsAndFailingFolders) {
  const Tree tree = {
      {"/a", folder({{"one", true}, {"gone", true}, {"two", true}})},
      {"/a/one", folder({{"x1", false}})},
      {"/a/two", folder({{"x2", false}})},
  };
  // A folder that cannot be listed is skipped; its siblings are still reported.
  Walk skipped = walk(tree, "/a", "x");
  EXPECT_EQ(skipped.end.reason, WalkEnd::complete);
  // Folders waiting to be visited are taken from the end: "two" first, then "gone", which is
  // refused, then "one".
  EXPECT_EQ(skipped.paths(), (std::vector<std::string>{"/a/two/x2", "/a/one/x1"}));

  // A stop during a listing: that folder's hits still go out, then "cancelled".
  Walk stopped = walk(tree, "/a", "x", false, 2);
  // The second listing is /a/two, so the stop falls there: x2 is sent, while "gone" and "one" are
  // still waiting, which makes the ending cancelled.
  EXPECT_EQ(stopped.end.reason, WalkEnd::cancelled);
  EXPECT_EQ(stopped.end.total, 1u);
  EXPECT_EQ(stopped.paths(), (std::vector<std::string>{"/a/two/x2"}));
  // ... or "complete" when no folder is left.
  EXPECT_EQ(walk({{"/a", folder({{"x", false}})}}, "/a", "x", false, 1).end.reason, WalkEnd::complete);

  Walk late = walk(tree, "/a", "x", false, SIZE_MAX, true);
  EXPECT_EQ(late.end.reason, WalkEnd::timeout);
  // The deadline is checked before the first listing, so a walk that is already late asks the
  // server for nothing.
  EXPECT_TRUE(late.listed.empty());

  Tree broken = tree;
  // Lost is not treated like refused: it ends the whole walk. /a/two is visited before /a/one, so
  // x1 is never reached and no batch goes out.
  broken["/a/two"] = FolderListing{FolderListing::lost, {}};
  Walk lost = walk(broken, "/a", "x");
  EXPECT_EQ(lost.end.reason, WalkEnd::lost);
  EXPECT_TRUE(lost.batches.empty());
}

TEST(SearchWalk, FolderTestReadsTheTypeField) {
  // The whole type field must be compared, not one bit. A socket (0140000) and a block device
  // (060000) both contain the bit of a directory (040000), so a simple mask test would take them
  // for folders. A symbolic link is not a folder here, and neither is an entry without a mode.
  for (auto [mode, folder] : std::vector<std::pair<std::optional<std::uint32_t>, bool>>{
           {040755, true}, {0140755, false}, {060660, false}, {0100644, false}, {0120777, false}, {std::nullopt, false}}) {
    EXPECT_EQ(is_folder_mode(mode), folder) << (mode ? *mode : 0);
  }
}

}  // namespace
}  // namespace velmar::search
