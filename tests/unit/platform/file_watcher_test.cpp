// The process's file watcher on a real folder: the names of files finished in it (written and closed, or renamed
// onto), nothing for removals, folders or sub-folders, and nothing once a watch is dropped.
#include "platform/file_watcher.hpp"
#include "runtime/runtime.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace velmar::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Heard {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> names;

  FolderChangeHandler handler() {
    return [this](const FolderChange& change) {
      std::lock_guard lock(mutex);
      names.push_back(change.overflow ? "<overflow>" : change.name);
      changed.notify_all();
    };
  }
  // Everything heard up to and including `last`.
  std::vector<std::string> until(const std::string& last) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, 60s, [&] { return !names.empty() && names.back() == last; });
    return names;
  }
};

void write_file(const fs::path& path, const std::string& bytes = "x") { std::ofstream(path, std::ios::binary) << bytes; }

class FileWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("velmar-watch-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "sub");
  }
  void TearDown() override { fs::remove_all(folder_); }

  runtime::Runtime runtime_{2, 1};
  fs::path folder_;
};

TEST_F(FileWatcherTest, HearsFinishedFilesInOrderAndNothingElse) {
  auto watcher = FileWatcher::create(runtime_.executor());
  Heard heard;
  auto watch = watcher->watch(folder_, heard.handler());

  write_file(folder_ / "copy.txt");
  write_file(folder_ / "sub" / "deeper.txt");  // sub-folders are not watched
  fs::create_directory(folder_ / "newdir");
  write_file(folder_ / ".copy.txt.tmp");
  fs::rename(folder_ / ".copy.txt.tmp", folder_ / "copy.txt");
  fs::remove(folder_ / "copy.txt");
  { std::ofstream opened_only(folder_ / "read.txt", std::ios::app); }  // opened for writing, nothing written: still a close
  write_file(folder_ / "end");
  EXPECT_EQ(heard.until("end"), (std::vector<std::string>{"copy.txt", ".copy.txt.tmp", "copy.txt", "read.txt", "end"}));
}

TEST_F(FileWatcherTest, AnOverflowReachesEveryWatchAndADroppedWatchHearsNothing) {
  auto watcher = FileWatcher::create(runtime_.executor());
  fs::create_directories(folder_ / "other");
  Heard first;
  Heard second;
  auto kept = watcher->watch(folder_, first.handler());
  auto dropped = std::make_unique<std::unique_ptr<FolderWatch>>(watcher->watch(folder_ / "other", second.handler()));

  watcher->deliver_overflow();
  EXPECT_EQ(first.until("<overflow>"), std::vector<std::string>{"<overflow>"});
  EXPECT_EQ(second.until("<overflow>"), std::vector<std::string>{"<overflow>"});

  dropped.reset();
  write_file(folder_ / "other" / "after-drop");
  write_file(folder_ / "end");  // events come in order: once this is heard, the other folder's came and went
  EXPECT_EQ(first.until("end"), (std::vector<std::string>{"<overflow>", "end"}));
  EXPECT_EQ(second.names, std::vector<std::string>{"<overflow>"});

  EXPECT_THROW(watcher->watch(folder_ / "missing", first.handler()), std::runtime_error);
}

}  // namespace
}  // namespace velmar::platform
