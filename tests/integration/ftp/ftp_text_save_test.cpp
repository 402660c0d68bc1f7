// Text saves replace the file only once the server has the whole new text: against the real servers (a save, a
// refused STOR, a session killed mid-save on the slow vsftpd) and the fake for renames that will not replace and a
// transfer the server calls failed at its end.
#include "ftp_test_support.hpp"

#include "ftp/ftp_text.hpp"

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <fmt/format.h>
#include <sys/stat.h>

#include <csignal>
#include <thread>

namespace velmar::ftp::testing {
namespace {

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string temporary_of(const std::string& path) { return path + std::string(kSaveSuffix); }

unsigned mode_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

class FtpTextSave : public FtpTest {
 protected:
  // A file of the fake's home, removed with the test's other files.
  fs::path fake_file(const std::string& name, const std::string& contents) {
    const fs::path path = fs::path(env("VELMAR_FAKE_FTP_ROOT")) / (name + "-" + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary) << contents;
    fake_files_.push_back(path);
    fake_files_.push_back(temporary_of(path.string()));
    return path;
  }
  void TearDown() override {
    std::error_code ignored;
    for (const fs::path& path : fake_files_) fs::remove(path, ignored);
    FtpTest::TearDown();
  }
  std::vector<fs::path> fake_files_;
};

TEST_F(FtpTextSave, ASaveReplacesTheFileThroughATemporaryFile) {
  for (const FtpServer& server : real_servers()) {
    SCOPED_TRACE(server.name);
    const std::string id = connect_to(server);
    const std::string path = folder_ + "/saved-" + server.tag + ".txt";
    make_file(path, "old text, longer than the new one\n");
    EXPECT_EQ(sync(runtime_, ftp_write_text(pool_, id, path, "new text\n")), Json(nullptr));
    EXPECT_EQ(read_all(disk(path)), "new text\n");
    EXPECT_FALSE(fs::exists(disk(temporary_of(path))));
    const auto sent = session_commands(env(server.log_variable), "STOR " + temporary_of(path));
    ASSERT_FALSE(sent.empty());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "RNTO " + path), sent.end());
    for (const auto& command : sent) {
      EXPECT_NE(command, "STOR " + path);
      EXPECT_FALSE(command.starts_with("DELE")) << command;
    }
  }
}

// The renamed file would take the server's mode for new files (644 here): each mode comes back by SITE CHMOD.
TEST_F(FtpTextSave, ASavedFileKeepsItsMode) {
  for (const FtpServer& server : real_servers()) {
    SCOPED_TRACE(server.name);
    const std::string id = connect_to(server);
    for (const unsigned mode : {0755u, 0600u, 0644u}) {
      SCOPED_TRACE(mode);
      const std::string path = fmt::format("{}/script-{}-{:o}.sh", folder_, server.tag, mode);
      make_file(path, "#!/bin/sh\necho old\n");
      fs::permissions(disk(path), static_cast<fs::perms>(mode));
      EXPECT_EQ(sync(runtime_, ftp_write_text(pool_, id, path, "#!/bin/sh\necho new\n")), Json(nullptr));
      EXPECT_EQ(read_all(disk(path)), "#!/bin/sh\necho new\n");
      EXPECT_EQ(mode_of(disk(path)), mode);
    }
    // A new file takes the server's mode: nothing to give back.
    const std::string fresh = folder_ + "/fresh-" + server.tag + ".txt";
    EXPECT_EQ(sync(runtime_, ftp_write_text(pool_, id, fresh, "new\n")), Json(nullptr));
    EXPECT_EQ(mode_of(disk(fresh)), 0644u);
  }
}

TEST_F(FtpTextSave, AServerThatRefusesTheModeKeepsTheSaveAndSaysSo) {
  if (!has_fake()) GTEST_SKIP() << "no fake FTP server: python3-pyftpdlib is missing";
  const std::string id = fake("nochmod");
  const fs::path script = fake_file("nochmod-script", "old");
  fs::permissions(script, static_cast<fs::perms>(0755));
  const std::string path = "/" + script.filename().string();
  Json notice;
  notice["notice"] = "mode_not_kept";
  notice["detail"] = "Invalid response: [502] 502 SITE CHMOD is not taken here.";
  EXPECT_EQ(sync(runtime_, ftp_write_text(pool_, id, path, "new")), notice);
  EXPECT_EQ(read_all(script), "new");
  EXPECT_FALSE(fs::exists(temporary_of(script.string())));

  // The new file got the old mode anyway: nothing was lost, nothing to say.
  const fs::path plain = fake_file("nochmod-plain", "old");
  fs::permissions(plain, static_cast<fs::perms>(mode_of(script)));
  EXPECT_EQ(sync(runtime_, ftp_write_text(pool_, id, "/" + plain.filename().string(), "new")), Json(nullptr));
  EXPECT_EQ(read_all(plain), "new");
}

TEST_F(FtpTextSave, ARefusedStoreLeavesTheOldFileWhole) {
  for (const FtpServer& server : real_servers()) {
    SCOPED_TRACE(server.name);
    const std::string id = connect_to(server);
    // The file may be written, the folder may not take a new one.
    const std::string folder = folder_ + "/locked-" + server.tag;
    make_dir(folder);
    const std::string path = folder + "/kept.txt";
    make_file(path, "old text\n");
    fs::permissions(disk(folder), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string error = error_of(runtime_, ftp_write_text(pool_, id, path, "new text\n"));
    fs::permissions(disk(folder), fs::perms::owner_all, fs::perm_options::add);
    EXPECT_TRUE(error.starts_with(marked_error("write", path + " : Invalid response: [55"))) << error;
    EXPECT_EQ(read_all(disk(path)), "old text\n");
    EXPECT_FALSE(fs::exists(disk(temporary_of(path))));
    EXPECT_NO_THROW(sync(runtime_, ftp_list_dir(pool_, id, folder)));
  }
}

// The slow server takes 4 MiB/s: a 32 MiB save is still going when its session process is killed.
TEST_F(FtpTextSave, ASaveCutOffLeavesTheOldFileWhole) {
  if (env("VELMAR_FTP_SLOW_LOG").empty()) GTEST_SKIP() << "the harness names no log for the slow server";
  const FtpServer slow{"vsftpd slow", "slow", "VELMAR_FTP_SLOW_PORT", false, "VELMAR_FTP_SLOW_LOG"};
  const std::string id = connect_to(slow);
  const std::string path = folder_ + "/cut.txt";
  make_file(path, "old text\n");
  const fs::path temporary = disk(temporary_of(path));
  auto saving =
      asio::co_spawn(runtime_.io(), ftp_write_text(pool_, id, path, std::string(32u << 20, 'n')), asio::use_future);
  std::error_code missing;
  while (fs::file_size(temporary, missing) == 0 || missing) {
    ASSERT_NE(saving.wait_for(std::chrono::milliseconds(5)), std::future_status::ready) << "the save ended uncut";
  }
  const pid_t pid = session_pid(env(slow.log_variable), "STOR " + temporary_of(path));
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGKILL);
  EXPECT_THROW(saving.get(), std::exception);
  EXPECT_EQ(read_all(disk(path)), "old text\n");

  // The next save takes the temporary file that the dead session could not clean up.
  const std::string again = connect_to(slow);
  EXPECT_EQ(sync(runtime_, ftp_write_text(pool_, again, path, "new text\n")), Json(nullptr));
  EXPECT_EQ(read_all(disk(path)), "new text\n");
  EXPECT_FALSE(fs::exists(temporary));
}

TEST_F(FtpTextSave, RenamesThatWillNotReplace) {
  if (!has_fake()) GTEST_SKIP() << "no fake FTP server: python3-pyftpdlib is missing";
  // The rename is refused over an existing file: the old file goes just before it.
  const fs::path replaced = fake_file("keeptarget", "old");
  EXPECT_EQ(sync(runtime_, ftp_write_text(pool_, fake("keeptarget"), "/" + replaced.filename().string(), "new")),
            Json(nullptr));
  EXPECT_EQ(read_all(replaced), "new");
  EXPECT_FALSE(fs::exists(temporary_of(replaced.string())));

  // No rename at all: once the old file is gone, the new text stays in the temporary file and the message says so.
  const fs::path lost = fake_file("norename", "old");
  const std::string path = "/" + lost.filename().string();
  EXPECT_EQ(error_of(runtime_, ftp_write_text(pool_, fake("norename"), path, "new")),
            "Finalisation de " + path +
                " impossible : Invalid response: [553] 553 Renaming is not allowed here. "
                "(le texte enregistré est dans " +
                temporary_of(path) + ")");
  EXPECT_EQ(read_all(temporary_of(lost.string())), "new");
}

TEST_F(FtpTextSave, ATransferTheServerCallsFailedLeavesNoTemporaryFile) {
  if (!has_fake()) GTEST_SKIP() << "no fake FTP server: python3-pyftpdlib is missing";
  const fs::path kept = fake_file("diskfull", "old");
  const std::string path = "/" + kept.filename().string();
  const std::string id = fake("diskfull");
  EXPECT_EQ(error_of(runtime_, ftp_write_text(pool_, id, path, "new")),
            "Finalisation de " + path + " impossible : Invalid response: [451] 451 Local error: the disk is full.");
  EXPECT_EQ(read_all(kept), "old");
  EXPECT_FALSE(fs::exists(temporary_of(kept.string())));
  EXPECT_EQ(sync(runtime_, ftp_home_dir(pool_, id)), Json("/"));
}

}  // namespace
}  // namespace velmar::ftp::testing
