/*
 * Exercises the updater's log file on a real temporary folder: update_log_path prepares the folder
 * and names the file, then update_log appends one timestamped entry per call. Each test gets its
 * own root, removed afterwards, and failures are recognised by the start of their French message.
 */
#include "report/update_log.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace velmar::report {
namespace {

// Binary mode keeps the bytes as written, so the comparison covers line ends too.
std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class UpdateLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this must be a writable array, not a pointer to a
    // literal.
    char pattern[] = "/tmp/velmar-logs-XXXXXX";
    root_ = ::mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::filesystem::path root_;
};

TEST_F(UpdateLogTest, PathCreatesTheFolderNotTheFile) {
  auto folder = root_ / "state" / "com.quorv.velmar" / "logs";
  auto file = update_log_path(folder);
  EXPECT_EQ(file, folder / "updater.log");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(UpdateLogTest, LinesAreAppendedInOrderAfterWhatWasThere) {
  auto file = update_log_path(root_ / "logs");
  // The temporary stream closes at the end of the statement, so its text is on disk before
  // update_log opens the file.
  std::ofstream(file) << "avant\n";
  using std::chrono::seconds;
  std::chrono::system_clock::time_point at(seconds(1765000000));
  update_log(file, "mise à jour trouvée : 99.0.0", at);
  update_log(file, "", at + seconds(1));
  update_log(file, "deux\nlignes", at + seconds(2));
  // Five seconds before the epoch is logged as 0, not as -5.
  update_log(file, "avant 1970", std::chrono::system_clock::time_point(seconds(-5)));
  EXPECT_EQ(contents(file),
            "avant\n1765000000 mise à jour trouvée : 99.0.0\n1765000001 \n1765000002 deux\nlignes\n0 avant 1970\n");
}

TEST_F(UpdateLogTest, FailuresSayWhy) {
  try {
    update_log_path(std::nullopt);
    FAIL();
  } catch (const std::exception& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with("Dossier de journaux introuvable : ")) << error.what();
  }
  // A regular file where a parent folder is needed makes the folder creation fail.
  std::ofstream(root_ / "plain") << "x";
  try {
    update_log_path(root_ / "plain" / "logs");
    FAIL();
  } catch (const std::exception& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with("Création du dossier de journaux impossible : ")) << error.what();
  }
  try {
    // update_log does not create the folder itself; that is left to update_log_path.
    update_log(root_ / "missing" / "updater.log", "x");
    FAIL();
  } catch (const std::exception& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with("Ouverture du journal impossible : No such file or directory"))
        << error.what();
  }
}

}  // namespace
}  // namespace velmar::report
