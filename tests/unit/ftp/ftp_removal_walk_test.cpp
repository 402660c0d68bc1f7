/*
 * Runs plan_removal over a folder tree held in memory, so the walk is tested with no server. A
 * test fills tree_ with raw listing lines, and the lister feeds them through listing_entries, so
 * parsing and walking are exercised together. The helper plan drives the coroutine to its end on a
 * private io_context, while failure turns a thrown CommandError into its text. Since listed_
 * gathers the folders asked for across calls, a test that plans twice must clear it before
 * checking the second walk.
 */
#include "ftp/ftp_commands.hpp"
#include "runtime/command_error.hpp"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace velmar::ftp {
namespace {

std::string file_line(const std::string& name) { return "-rw-r--r-- 1 u g 1 Jan 05 2020 " + name; }
std::string folder_line(const std::string& name) { return "drwxr-xr-x 2 u g 1 Jan 05 2020 " + name; }

class RemovalWalk : public ::testing::Test {
 protected:
  // Lists from `tree`, each folder's lines read as a listing's data; records the order of the listings.
  FolderLister lister() {
    return [this](const std::string& folder) -> asio::awaitable<std::vector<ListingEntry>> {
      listed_.push_back(folder);
      auto found = tree_.find(folder);
      // A folder absent from tree_ plays the server's refusal. As this is a coroutine, the error
      // reaches the walk when it awaits the listing.
      if (found == tree_.end()) throw FtpError("Invalid response: [550] 550 Failed to open directory.");
      std::string data;
      for (const std::string& line : found->second) data += line + "\r\n";
      co_return listing_entries(data, 0);
    };
  }
  RemovalPlan plan(const std::string& path, std::uint64_t limit = kRemoveAllLimit) {
    asio::io_context io;
    // A lambda coroutine reaches its captures through the closure object, so a named local keeps
    // one alive until io.run() has returned.
    auto lister_function = lister();
    auto future = asio::co_spawn(io, plan_removal(path, lister_function, limit), asio::use_future);
    // The coroutine runs on this thread, so run() must come before get(), which would otherwise
    // wait forever. get() also rethrows what the coroutine threw.
    io.run();
    return future.get();
  }
  std::string failure(const std::string& path, std::uint64_t limit = kRemoveAllLimit) {
    try {
      plan(path, limit);
    } catch (const CommandError& error) {
      return error.what();
    }
    return "";
  }

  std::map<std::string, std::vector<std::string>> tree_;
  std::vector<std::string> listed_;
};

TEST_F(RemovalWalk, ListsDepthFirstAndKeepsTheOrderFound) {
  // The total line, both dot folders and the name with a backslash yield nothing. The link counts
  // as a file under its own name and is not followed, which leaves 2 folders + 4 files = 6.
  tree_["/srv/x"] = {"total 3", folder_line("."), folder_line(".."), file_line("a"), file_line("b"), folder_line("d"),
                     "lrwxrwxrwx 1 u g 1 Jan 05 2020 up -> /srv", file_line("bad\\name")};
  tree_["/srv/x/d"] = {file_line("c")};
  RemovalPlan result = plan("/srv/x");
  EXPECT_EQ(listed_, (std::vector<std::string>{"/srv/x", "/srv/x/d"}));
  EXPECT_EQ(result.folders, (std::vector<std::string>{"/srv/x", "/srv/x/d"}));
  EXPECT_EQ(result.files, (std::vector<std::string>{"/srv/x/a", "/srv/x/b", "/srv/x/up", "/srv/x/d/c"}));
  EXPECT_EQ(result.count(), 6u);
}

// A name that is not UTF-8 is removed under its own bytes, never under the text the page shows for it.
TEST_F(RemovalWalk, PathsKeepTheBytesOfTheNames) {
  // The first name holds a lone E9 byte, invalid as UTF-8; the second really contains U+FFFD, the
  // replacement character. Replacing bad bytes would make the two paths equal.
  tree_["/l"] = {file_line("caf\xE9.txt"), file_line("caf\xEF\xBF\xBD.txt"), folder_line("d\xE9j\xE0")};
  tree_["/l/d\xE9j\xE0"] = {file_line("\xFF")};
  RemovalPlan result = plan("/l");
  EXPECT_EQ(result.folders, (std::vector<std::string>{"/l", "/l/d\xE9j\xE0"}));
  EXPECT_EQ(result.files, (std::vector<std::string>{"/l/caf\xE9.txt", "/l/caf\xEF\xBF\xBD.txt", "/l/d\xE9j\xE0/\xFF"}));
}

TEST_F(RemovalWalk, RootAndTrailingSlashChildren) {
  tree_["/"] = {file_line("f")};
  EXPECT_EQ(plan("/").files, (std::vector<std::string>{"/f"}));
  // Only the root avoids a doubled slash: the given path is kept as it is and "/g" is added to it.
  tree_["/srv/a/"] = {file_line("g")};
  EXPECT_EQ(plan("/srv/a/").files, (std::vector<std::string>{"/srv/a//g"}));
}

TEST_F(RemovalWalk, AFailedListingNamesItsFolder) {
  tree_["/srv/x"] = {folder_line("gone")};
  EXPECT_EQ(failure("/srv/x"), "Lecture de /srv/x/gone impossible : Invalid response: [550] 550 Failed to open directory.");
}

// The folder itself counts: 99,999 files beside it make exactly the limit; one more is refused after that one listing.
TEST_F(RemovalWalk, TheLimitCountsListedFoldersAndFiles) {
  std::vector<std::string> lines;
  lines.reserve(kRemoveAllLimit);
  for (std::uint64_t i = 0; i < kRemoveAllLimit - 1; ++i) lines.push_back(file_line(fmt::format("f{}", i)));
  tree_["/big"] = lines;
  EXPECT_EQ(plan("/big").count(), kRemoveAllLimit);

  lines.push_back(file_line("one-more"));
  // This folder has no entry in tree_, so entering it would give the 550 text instead of the
  // limit's message.
  lines.push_back(folder_line("never-listed"));
  tree_["/big"] = std::move(lines);
  listed_.clear();
  EXPECT_EQ(failure("/big"), "Plus de 100000 entrées — suppression refusée par prudence.");
  EXPECT_EQ(listed_, (std::vector<std::string>{"/big"}));
}

}  // namespace
}  // namespace velmar::ftp
