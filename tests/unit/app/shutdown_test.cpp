// The exit path removes the cache of external-edit copies, and only it.
#include "app/shutdown.hpp"
#include "platform/folders.hpp"

#include "../support/profile_test_folder.hpp"
#include "../support/test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velmar::app {
namespace {

namespace fs = std::filesystem;

TEST(Shutdown, ExitRemovesTheEditsCacheAndLeavesTheRestOfTheCache) {
  std::string pattern = (fs::temp_directory_path() / "velmar-exit-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  test::ScopedEnv cache_home("XDG_CACHE_HOME", root.string());
  const auto cache = platform::cache_dir();
  ASSERT_TRUE(cache);
  fs::create_directories(*cache / "edits" / "session-1");
  std::ofstream(*cache / "edits" / "session-1" / "notes.txt") << "edited copy";
  std::ofstream(*cache / "other") << "kept";

  test::TestApp app;
  handle_exit(app.services);
  EXPECT_FALSE(fs::exists(*cache / "edits"));
  EXPECT_TRUE(fs::exists(*cache / "other"));
  // Nothing to remove: still a clean exit.
  handle_exit(app.services);
  fs::remove_all(root);
}

}  // namespace
}  // namespace velmar::app
