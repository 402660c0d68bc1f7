// The runner's ordinary deadline against the commands that must run without
// one: on an account whose every command line starts two seconds late, with
// a pool whose ordinary deadline is one second, the removal, copy, recursive
// chmod, trash size and digest still finish with their real results, while
// an ordinary command is abandoned at the deadline.
#include "remote/remote_admin_commands.hpp"
#include "remote/remote_file_commands.hpp"
#include "ssh/command_runner.hpp"
#include "transfer/remote_digest.hpp"
#include "ssh_test_support.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmar::remote {
namespace {

using namespace std::chrono_literals;
using ssh::testing::env;
using ssh::testing::error_of;
using ssh::testing::sync;
namespace fs = std::filesystem;

class RemoteDeadlineTest : public ssh::testing::SshTest {
 protected:
  void SetUp() override {
    SshTest::SetUp();
    if (IsSkipped()) return;
    if (env("VELMAR_SSH_SLOWSH_USER").empty()) GTEST_SKIP() << "the harness has no SLOWSH user";
    trust_server();
    const passwd* entry = ::getpwnam(env("VELMAR_SSH_SLOWSH_USER").c_str());
    ASSERT_NE(entry, nullptr);
    uid_ = entry->pw_uid;
    gid_ = entry->pw_gid;
    dir_ = fs::path(entry->pw_dir) / ("deadline-" + std::to_string(::getpid()));
    make_dir(dir_);
    auto p = params("SLOWSH");
    p.password = runtime::SecretText::copy_of(env("VELMAR_SSH_SLOWSH_PASSWORD"));
    p.auth_method = "password";
    id_ = sync(runtime_, ssh::establish_ssh_session(short_pool_, std::move(p), environment()));
  }
  void TearDown() override {
    sync(runtime_, short_pool_.take_all());
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
    SshTest::TearDown();
  }

  void make_dir(const fs::path& path) {
    fs::create_directories(path);
    ::chown(path.c_str(), uid_, gid_);
  }
  void make_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    ::chown(path.c_str(), uid_, gid_);
  }
  template <class T>
  T run(asio::awaitable<T> task) {
    return sync(runtime_, std::move(task));
  }

  ssh::ConnectionPool short_pool_{1s};
  std::string id_;
  fs::path dir_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

unsigned mode_of(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

TEST_F(RemoteDeadlineTest, LongCommandsOutliveTheOrdinaryDeadline) {
  const fs::path tree = dir_ / "tree";
  make_dir(tree / "sub");
  make_file(tree / "a.txt", "hello\n");
  make_file(tree / "sub" / "b.txt", "b");
  make_dir(tree / ".velmar-trash");
  make_file(tree / ".velmar-trash" / "1-old", std::string(200 * 1024, 'x'));

  const fs::path copy = dir_ / "copy";
  EXPECT_EQ(run(sftp_copy(short_pool_, id_, tree.string(), copy.string())), nullptr);
  EXPECT_TRUE(fs::exists(copy / "sub" / "b.txt"));

  EXPECT_EQ(run(sftp_chmod(short_pool_, id_, copy.string(), "700", true)), nullptr);
  EXPECT_EQ(mode_of(copy / "sub" / "b.txt"), 0700u);

  auto trash_bytes = run(sftp_trash_size(short_pool_, id_, tree.string())).get<std::uint64_t>();
  EXPECT_GE(trash_bytes, 200u * 1024);

  EXPECT_EQ(run(transfer::sftp_sha256(short_pool_, id_, (tree / "a.txt").string())),
            "5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03");

  // 1 is the shell's answer; the SFTP walk would count the entries it removed.
  EXPECT_EQ(run(sftp_remove_all(short_pool_, id_, copy.string())), 1);
  EXPECT_FALSE(fs::exists(copy));

  // An ordinary command has the pool's deadline.
  EXPECT_EQ(error_of(runtime_, sftp_chmod(short_pool_, id_, (tree / "a.txt").string(), "600", false)),
            "Commande sans réponse après 1 s.");
  auto connection = sync(runtime_, ssh::peek_connection(short_pool_, id_));
  EXPECT_THROW(sync(runtime_, ssh::ssh_exec(*connection, "true")), ssh::ExecTimedOut);
  // An explicit limit still wins over the pool's.
  ssh::ExecOptions longer;
  longer.limit = 60s;
  EXPECT_EQ(sync(runtime_, ssh::ssh_exec(*connection, "echo late", {}, longer)).output, "late\n");
}

}  // namespace
}  // namespace velmar::remote
