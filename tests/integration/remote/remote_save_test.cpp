// Saves never destroy the file they replace, against the harness's real sshd: modes and groups kept, links saved
// through, a full disk, a folder that takes no new file, a special file, and a connection cut halfway. Server files
// are made directly on disk (the tests run as root on the server's machine) and owned by the account.
#include "remote/remote_file_commands.hpp"
#include "server_files_support.hpp"
#include "ssh_test_support.hpp"

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <fmt/format.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

namespace velmar::remote {
namespace {

using ssh::testing::env;
namespace fs = std::filesystem;

using test::Account;
using test::account_of;
using test::read_file;
using test::write_file;

struct stat stat_of(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info;
}

unsigned mode_of(const fs::path& path) { return stat_of(path).st_mode & 07777; }

// The hidden files a save writes beside its file, left in `folder`.
std::vector<std::string> leftovers_in(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& item : fs::directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    if (name.ends_with(".velmarsave")) found.push_back(name);
  }
  return found;
}

// A text that is not the same from one kilobyte to the next, so a mix of two would show.
std::string varied_text(std::size_t size, char seed) {
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0; text.size() < size; ++i) text += fmt::format("{}{:08}\n", seed, i);
  text.resize(size);
  return text;
}

void run_as_root(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// Account changes take turns with the harness's scripts on their lock.
std::string account_change(const std::string& command) {
  return "flock -w 120 /run/velmar-test-accounts.lock " + command;
}

Json notice(std::string_view code, std::string_view detail) {
  Json answer;
  answer["notice"] = code;
  answer["detail"] = detail;
  return answer;
}

class RemoteSaveTest : public ssh::testing::SshTest {
 protected:
  void SetUp() override {
    SshTest::SetUp();
    if (IsSkipped()) return;
    trust_server();
    owner_ = account_of(env("VELMAR_SSH_KEY_USER"));
    id_ = login_as("KEY");
    work_ = folder_for(owner_);
  }
  void TearDown() override {
    if (!extra_user_.empty()) {
      // Its sessions go first: userdel refuses an account still logged in.
      ssh::testing::sync(runtime_, pool_.take_all());
      ssh::wait_for_session_owners(ssh::testing::kSessionThreadsEndWithin);
    }
    for (const auto& mount : mounts_) std::system(("umount -l " + mount.string() + " 2>/dev/null").c_str());
    std::error_code ignored;
    for (const auto& dir : scratch_) {
      for (const auto& item : fs::recursive_directory_iterator(dir, ignored)) {
        if (item.is_directory(ignored)) fs::permissions(item.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
      fs::remove_all(dir, ignored);
    }
    if (!extra_user_.empty()) {
      std::system(("pkill -KILL -u " + extra_user_ + " 2>/dev/null; " + account_change("userdel -r " + extra_user_) +
                   " 2>/dev/null")
                      .c_str());
    }
    if (!extra_group_.empty()) std::system((account_change("groupdel " + extra_group_) + " 2>/dev/null").c_str());
    SshTest::TearDown();
  }

  // A connection as an account of this test alone (a member of `group` when given), which becomes the owner of
  // the files made after. Removed in TearDown.
  std::string login_as_own_account(const std::string& group = {}) {
    extra_user_ = env("VELMAR_SSH_KEY_USER").substr(0, 8) + "sv" + std::to_string(::getpid() % 100000);
    const std::string password = "pw" + std::to_string(std::random_device{}());
    const fs::path homes = owner_.home.parent_path();
    const std::string groups = group.empty() ? "" : " -G " + group;
    run_as_root(account_change("useradd -m -d " + (homes / extra_user_).string() + " -s /bin/sh -K UMASK=022" +
                               groups + " " + extra_user_));
    run_as_root("printf '%s:%s\\n' " + extra_user_ + " " + password + " | " + account_change("chpasswd"));
    owner_ = account_of(extra_user_);
    work_ = folder_for(owner_);
    ssh::ConnectParams p = params("KEY");
    p.user = extra_user_;
    p.password = runtime::SecretText::copy_of(password);
    p.auth_method = "password";
    return connect(std::move(p));
  }

  fs::path folder_for(const Account& who) {
    fs::path dir = who.home / ("saves-" + std::to_string(::getpid()) + "-" + std::to_string(scratch_.size()));
    fs::create_directories(dir);
    ::chown(dir.c_str(), who.uid, who.gid);
    scratch_.push_back(dir);
    return dir;
  }
  // A file of the owner's (its folders too), with that mode.
  fs::path file(const fs::path& path, std::string_view bytes, unsigned mode = 0644) {
    fs::create_directories(path.parent_path());
    for (fs::path folder = path.parent_path(); folder != work_; folder = folder.parent_path()) {
      ::chown(folder.c_str(), owner_.uid, owner_.gid);
    }
    write_file(path, bytes);
    ::chown(path.c_str(), owner_.uid, owner_.gid);
    ::chmod(path.c_str(), mode);
    return path;
  }
  void link(const fs::path& at, const std::string& target) {
    fs::create_symlink(target, at);
    ::lchown(at.c_str(), owner_.uid, owner_.gid);
  }

  Json run(asio::awaitable<Json> task) { return ssh::testing::sync(runtime_, std::move(task)); }
  std::string fails(asio::awaitable<Json> task) { return ssh::testing::error_of(runtime_, std::move(task)); }
  Json save(const fs::path& path, const std::string& text) {
    return run(sftp_write_text(pool_, id_, path.string(), text));
  }

  Account owner_;
  std::string id_;
  fs::path work_;
  std::vector<fs::path> scratch_;
  std::vector<fs::path> mounts_;
  std::string extra_user_;
  std::string extra_group_;
};

TEST_F(RemoteSaveTest, ASaveKeepsTheModeOfTheFileItReplaces) {
  for (const unsigned mode : {0755u, 0640u, 0600u, 04755u}) {
    SCOPED_TRACE(fmt::format("{:o}", mode));
    const fs::path path = file(work_ / fmt::format("script-{:o}.sh", mode), varied_text(50'000, 'o'), mode);
    EXPECT_EQ(save(path, "#!/bin/sh\necho new\n"), nullptr);
    EXPECT_EQ(read_file(path), "#!/bin/sh\necho new\n");
    EXPECT_EQ(mode_of(path), mode);
  }
  EXPECT_EQ(leftovers_in(work_), std::vector<std::string>{});
}

TEST_F(RemoteSaveTest, ASaveThroughALinkReplacesItsTargetAndTheLinkStays) {
  const fs::path target = file(work_ / "releases" / "app.conf", "old = 1\n", 0640);
  link(work_ / "current", "releases/app.conf");      // relative, read from the link's folder
  link(work_ / "alias", (work_ / "current").string());  // a chain
  EXPECT_EQ(save(work_ / "alias", "new = 2\n"), nullptr);
  EXPECT_TRUE(S_ISLNK(stat_of(work_ / "alias").st_mode));
  EXPECT_TRUE(S_ISLNK(stat_of(work_ / "current").st_mode));
  EXPECT_EQ(fs::read_symlink(work_ / "current"), "releases/app.conf");
  EXPECT_EQ(read_file(target), "new = 2\n");
  EXPECT_EQ(mode_of(target), 0640u);
  EXPECT_EQ(leftovers_in(work_), std::vector<std::string>{});
  EXPECT_EQ(leftovers_in(work_ / "releases"), std::vector<std::string>{});

  // A link to nothing yet: its target is made, the link is kept.
  link(work_ / "later", "later.txt");
  EXPECT_EQ(save(work_ / "later", "made\n"), nullptr);
  EXPECT_TRUE(S_ISLNK(stat_of(work_ / "later").st_mode));
  EXPECT_EQ(read_file(work_ / "later.txt"), "made\n");

  // A loop of links is refused, and nothing is made.
  link(work_ / "loop-a", "loop-b");
  link(work_ / "loop-b", "loop-a");
  EXPECT_TRUE(fails(sftp_write_text(pool_, id_, (work_ / "loop-a").string(), "x"))
                  .starts_with("Lecture du lien "));
  EXPECT_EQ(leftovers_in(work_), std::vector<std::string>{});
}

TEST_F(RemoteSaveTest, ASaveKeepsTheGroupItsOwnerMayGive) {
  extra_group_ = env("VELMAR_SSH_KEY_USER").substr(0, 8) + "sg" + std::to_string(::getpid() % 100000);
  run_as_root(account_change("groupadd " + extra_group_));
  id_ = login_as_own_account(extra_group_);
  const group* shared = ::getgrnam(extra_group_.c_str());
  ASSERT_NE(shared, nullptr);
  const fs::path path = file(work_ / "shared.txt", "old\n", 0664);
  ::chown(path.c_str(), owner_.uid, shared->gr_gid);
  EXPECT_EQ(save(path, "new\n"), nullptr);
  EXPECT_EQ(read_file(path), "new\n");
  EXPECT_EQ(stat_of(path).st_gid, shared->gr_gid);
  EXPECT_EQ(stat_of(path).st_uid, owner_.uid);
  EXPECT_EQ(mode_of(path), 0664u);
}

// The disk fills while the new text is written beside the file: the file keeps every byte.
TEST_F(RemoteSaveTest, AFullDiskLeavesTheFileAsItWasAndNoHiddenFile) {
  const fs::path small = work_ / "small-disk";
  fs::create_directories(small);
  run_as_root("mount -t tmpfs -o size=1m,mode=0755 velmar-save-test " + small.string());
  mounts_.push_back(small);
  ::chown(small.c_str(), owner_.uid, owner_.gid);
  const std::string old_text = varied_text(24'000, 'o');
  const fs::path path = file(small / "kept.txt", old_text, 0755);

  const std::string error = fails(sftp_write_text(pool_, id_, path.string(), varied_text(2'000'000, 'n')));
  EXPECT_TRUE(error.starts_with("Écriture de " + path.string() + " impossible : ")) << error;
  EXPECT_EQ(read_file(path), old_text);
  EXPECT_EQ(mode_of(path), 0755u);
  EXPECT_EQ(leftovers_in(small), std::vector<std::string>{});

  // Where the folder takes no new file the text would go over the file itself: refused before a byte is written.
  ::chmod(small.c_str(), 0555);
  const std::string refused = fails(sftp_write_text(pool_, id_, path.string(), varied_text(2'000'000, 'n')));
  EXPECT_TRUE(refused.starts_with("Écriture de " + path.string() + " impossible : il reste ")) << refused;
  EXPECT_EQ(read_file(path), old_text);
}

TEST_F(RemoteSaveTest, AFolderThatTakesNoNewFileHasTheFileWrittenInPlaceAndSaysSo) {
  const fs::path locked = work_ / "locked";
  const fs::path path = file(locked / "notes.txt", "an old text, longer than the new one\n", 0640);
  ::chmod(locked.c_str(), 0555);
  EXPECT_EQ(save(path, "new\n"), notice("in_place", "Permission denied: Permission denied"));
  EXPECT_EQ(read_file(path), "new\n");
  EXPECT_EQ(mode_of(path), 0640u);
  EXPECT_EQ(save(path, "a longer text than the one before it\n"), notice("in_place", "Permission denied: Permission denied"));
  EXPECT_EQ(read_file(path), "a longer text than the one before it\n");
  EXPECT_EQ(leftovers_in(locked), std::vector<std::string>{});

  // A shared folder with the sticky bit takes the hidden file but not its rename over another owner's file.
  const fs::path shared = work_ / "shared";
  fs::create_directories(shared);
  ::chmod(shared.c_str(), 01777);
  const fs::path theirs = shared / "theirs.txt";
  write_file(theirs, "old text of root's\n");
  ::chmod(theirs.c_str(), 0666);
  EXPECT_EQ(save(theirs, "new\n"), notice("in_place", "Permission denied: Permission denied"));
  EXPECT_EQ(read_file(theirs), "new\n");
  EXPECT_EQ(stat_of(theirs).st_uid, 0u);
  EXPECT_EQ(leftovers_in(shared), std::vector<std::string>{});

  // A file that may not be written is refused as it always was, in a folder that would take a new one too.
  const fs::path read_only = file(work_ / "read-only.txt", "old\n", 0444);
  EXPECT_EQ(fails(sftp_write_text(pool_, id_, read_only.string(), "new\n")),
            "VELMAR_ERR:mkdir\x1f" + read_only.string() + " : Permission denied: Permission denied");
  EXPECT_EQ(read_file(read_only), "old\n");
  EXPECT_EQ(leftovers_in(work_), std::vector<std::string>{});
}

TEST_F(RemoteSaveTest, ASpecialFileIsNeverOpenedNorReplaced) {
  const fs::path pipe = work_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  ::chown(pipe.c_str(), owner_.uid, owner_.gid);
  // Opening a pipe for writing would hold the server until a reader came.
  EXPECT_EQ(fails(sftp_write_text(pool_, id_, pipe.string(), "x")),
            "« " + pipe.string() + " » n'est pas un fichier ordinaire : il n'est pas remplacé.");
  EXPECT_TRUE(S_ISFIFO(stat_of(pipe).st_mode));
  EXPECT_NO_THROW(run(sftp_list_dir(pool_, id_, work_.string())));
}

// The connection goes (its server processes killed) while a large text is on its way: the file keeps every byte.
TEST_F(RemoteSaveTest, AConnectionCutDuringTheSaveLeavesTheFileAsItWas) {
  const std::string id = login_as_own_account();
  const std::string old_text = varied_text(24'000, 'o');
  const fs::path path = file(work_ / "large.txt", old_text, 0644);
  auto saving = asio::co_spawn(runtime_.io(), sftp_write_text(pool_, id, path.string(), varied_text(128u << 20, 'n')),
                               asio::use_future);
  // Cut once the new text has begun to reach the server.
  for (;;) {
    bool begun = false;
    for (const auto& item : fs::directory_iterator(work_)) {
      std::error_code unknown;
      if (item.path().filename().string().ends_with(".velmarsave") && fs::file_size(item.path(), unknown) > 0) {
        begun = true;
      }
    }
    if (begun) break;
    ASSERT_NE(saving.wait_for(std::chrono::milliseconds(1)), std::future_status::ready) << "the save ended uncut";
  }
  run_as_root("pkill -KILL -u " + extra_user_);
  EXPECT_THROW(saving.get(), std::exception);
  EXPECT_EQ(read_file(path), old_text);
  EXPECT_EQ(mode_of(path), 0644u);
}

}  // namespace
}  // namespace velmar::remote
