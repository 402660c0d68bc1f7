// Reading a private key file: a key is decoded, and whatever is planted in its place (a FIFO, a device, a
// folder, a huge file) is refused at once with its reason.
#include "runtime/coded_error.hpp"
#include "ssh/private_key.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

namespace velmar::ssh {
namespace {

namespace fs = std::filesystem;

class PrivateKeyFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "velmar-private-key-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // The outcome's text: "" for a decoded key.
  static std::string outcome(const fs::path& file) {
    // On its own thread, so that a read that blocks fails the test instead of hanging it.
    auto reading = std::async(std::launch::async, [file] { return read_private_key(file, std::nullopt); });
    if (reading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "reading " << file << " blocks";
      std::quick_exit(1);
    }
    auto result = reading.get();
    if (auto* text = std::get_if<std::string>(&result)) return *text;
    return std::get<std::shared_ptr<PrivateKey>>(result) ? "" : "no key";
  }
  fs::path root_;
};

TEST_F(PrivateKeyFile, OnlyARegularFileWithinTheLimitIsRead) {
  const fs::path key = root_ / "id_ed25519";
  ASSERT_EQ(std::system(("ssh-keygen -q -t ed25519 -N '' -f " + key.string()).c_str()), 0);
  fs::create_symlink(key, root_ / "link");
  ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
  fs::create_directory(root_ / "folder");
  {
    std::ofstream huge(root_ / "huge", std::ios::binary);
    huge << std::string(kPrivateKeyFileLimit + 1, 'A');
  }
  auto refused = [](const fs::path& file, const std::string& reason) {
    return runtime::key_unreadable_error(file.string() + " : " + reason);
  };
  struct Case {
    fs::path file;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {key, ""},
      {root_ / "link", ""},
      {root_ / "fifo", refused(root_ / "fifo", "ce n'est pas un fichier ordinaire")},
      {"/dev/zero", refused("/dev/zero", "ce n'est pas un fichier ordinaire")},
      {root_ / "folder", refused(root_ / "folder", "Is a directory (os error 21)")},
      {root_ / "huge", refused(root_ / "huge", "fichier trop grand pour une clé (plus de 1024 Kio)")},
      {root_ / "missing", refused(root_ / "missing", "No such file or directory (os error 2)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    EXPECT_EQ(outcome(c.file), c.expected);
  }
}

}  // namespace
}  // namespace velmar::ssh
