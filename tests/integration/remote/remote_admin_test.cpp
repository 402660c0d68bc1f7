// Server-side copy and chmod, sudo, the remote trash, disk usage and the
// system snapshot against the harness's real sshd. Server files are made
// directly on disk (the tests run as root on the server's machine).
#include "remote/remote_admin_commands.hpp"
#include "remote/remote_shell_templates.hpp"
#include "remote/remote_sudo_command.hpp"
#include "ssh/command_runner.hpp"
#include "ssh/shell_quote.hpp"
#include "ssh_test_support.hpp"
#include "stall_relay.hpp"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <mutex>
#include <thread>

namespace velmar::remote {
namespace {

using namespace std::chrono_literals;
using ssh::testing::env;
using ssh::testing::error_of;
using ssh::testing::sync;
namespace fs = std::filesystem;

// Answers in place of the dialog and remembers what it was shown.
class ScriptedPrompt final : public platform::PasswordProvider {
 public:
  // The optional fixes what each call answers: a string is handed out again on each prompt, while
  // nullopt plays a user who closes the dialog and leads to VELMAR_SUDO_CANCELLED.
  explicit ScriptedPrompt(std::optional<std::string> answer) : answer_(std::move(answer)) {}
  // The description is stored before the answer is looked at, so a declined prompt still counts in
  // shown(). Tests use that count to prove whether the password was asked for at all.
  asio::awaitable<std::optional<runtime::SecretText>> ask_password(std::string description) override {
    {
      // The inner block releases the mutex as soon as the text is stored, so the lock is not held
      // across either co_return.
      std::lock_guard lock(mutex_);
      shown_.push_back(std::move(description));
    }
    if (!answer_) co_return std::nullopt;
    co_return runtime::SecretText::copy_of(*answer_);
  }
  // Gives a copy made under the lock, so a test can index the texts while a later prompt appends
  // to the original.
  std::vector<std::string> shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  std::optional<std::string> answer_;
  std::mutex mutex_;
  std::vector<std::string> shown_;
};

// Holds what a test needs to place files in a home and hand them to their owner. The defaults are
// root's ids, which is why account_of throws rather than return an unfilled value.
struct Account {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  fs::path home;
};

Account account_of(const std::string& user) {
  // getpwnam returns a pointer to storage that a later call may overwrite, so the fields are
  // copied out before returning.
  const passwd* entry = ::getpwnam(user.c_str());
  if (entry == nullptr) throw std::runtime_error("no such user: " + user);
  return {user, entry->pw_uid, entry->pw_gid, entry->pw_dir};
}

// A missing or unreadable file gives an empty string rather than an error. Comparing with a
// non-empty text therefore also proves that the file exists, and run_nothing_for can start from an
// absent .bashrc.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads the entry itself, not what a link points to. The mask 07777 keeps the setuid, setgid and
// sticky bits beside the nine permission bits, which the 02775 check in ChmodOutcomes needs. A
// missing path gives 0.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// For a folder this is the size of the folder entry itself, not of what it holds. The zeroed
// struct makes a missing path give 0.
std::uint64_t size_of(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return static_cast<std::uint64_t>(info.st_size);
}

// A missing path gives 0, which is also root's uid, so a caller must check that the path exists
// before it trusts an answer of 0.
uid_t owner_of(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_uid;
}

// Shared ground for the tests. Scratch folders and changed shell start-up files are noted in two
// vectors as they are made, and TearDown undoes them, so a test that stops at a failed ASSERT is
// still cleaned up after.
class RemoteAdminTest : public ssh::testing::SshTest {
 protected:
  void SetUp() override {
    SshTest::SetUp();
    // A skip raised in the base SetUp leaves only that function, so it has to be asked about here
    // before going on to trust_server().
    if (IsSkipped()) return;
    trust_server();
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing, which would leave the .bashrc
    // files changed and the base TearDown uncalled.
    std::error_code ignored;
    for (const auto& dir : scratch_) fs::remove_all(dir, ignored);
    // Entries are written back in the order they were added. If one file were changed twice in a
    // test, the second entry would hold the already changed text and win, so call run_nothing_for
    // once per account.
    for (const auto& [path, text] : bashrc_) {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    SshTest::TearDown();
  }

  // The role is the middle part of the variable's name: "SUDO" reads VELMAR_SSH_SUDO_PASSWORD here
  // and VELMAR_SSH_SUDO_USER in account().
  std::string password_of(const char* role) { return env((std::string("VELMAR_SSH_") + role + "_PASSWORD").c_str()); }
  Account account(const char* role) { return account_of(env((std::string("VELMAR_SSH_") + role + "_USER").c_str())); }

  std::string login(const char* role, std::uint16_t port = 0) { return login_as(role, port); }

  // A key login through `relay`, whose port known_hosts must trust too.
  std::string login_through(velmar::test::StallRelay& relay) {
    std::ifstream in(env("VELMAR_SSHD_KNOWN_HOSTS"));
    std::ofstream out(known_hosts(), std::ios::app);
    const std::string from = "[127.0.0.1]:" + std::to_string(ssh::testing::sshd_port());
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with(from)) out << "[127.0.0.1]:" << relay.port() << line.substr(from.size()) << "\n";
    }
    // Closing flushes the new entries to disk. Left to the destructor, that would happen after
    // login() had already read the file.
    out.close();
    return login("KEY", static_cast<std::uint16_t>(relay.port()));
  }

  // A fresh folder in the account's home, owned by the account.
  fs::path scratch(const Account& who) {
    // The process id keeps parallel runs apart and the count keeps one test's folders apart:
    // process 812 makes admin-812-0, then admin-812-1. root_scratch() draws on the same count.
    fs::path dir = who.home / ("admin-" + std::to_string(::getpid()) + "-" + std::to_string(scratch_.size()));
    // The folder is made by root, so it must be given to the account afterwards or the login could
    // not write in it.
    fs::create_directories(dir);
    ::chown(dir.c_str(), who.uid, who.gid);
    scratch_.push_back(dir);
    return dir;
  }
  // A folder of root's, under the harness's root-only folder.
  fs::path root_scratch() {
    // No change of owner here: the folder stays root's, so a login can change things in it only
    // through sudo.
    fs::path dir = fs::path(env("VELMAR_SSHD_ROOT_ONLY_DIR")) /
                   ("admin-" + std::to_string(::getpid()) + "-" + std::to_string(scratch_.size()));
    fs::create_directories(dir);
    scratch_.push_back(dir);
    return dir;
  }
  // The mode is set by an explicit chmod because the umask cuts the one a new file gets. A null
  // owner leaves the file to root, and lchown would not follow a link.
  static void make_file(const fs::path& path, const std::string& text, const Account* owner, unsigned mode = 0644) {
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
    if (owner != nullptr) ::lchown(path.c_str(), owner->uid, owner->gid);
  }
  static void make_dir(const fs::path& path, const Account* owner, unsigned mode = 0755) {
    // Missing parents are created too, but only the last folder gets the mode and the owner. Tests
    // that need a nested tree owned by the account therefore make it level by level.
    fs::create_directories(path);
    ::chmod(path.c_str(), mode);
    if (owner != nullptr) ::chown(path.c_str(), owner->uid, owner->gid);
  }

  // Makes the account's shell answer status 0 without running anything for
  // any command line that holds `marker`, like a server that runs nothing.
  void run_nothing_for(const Account& who, const std::string& marker) {
    // bash reads this file even for a single command started by sshd, and BASH_EXECUTION_STRING
    // then holds that command, so a line here can end the shell before the command runs.
    fs::path rc = who.home / ".bashrc";
    std::string before = read_file(rc);
    // The old text is saved before the file is truncated, as TearDown has no other source for it.
    bashrc_.emplace_back(rc, before);
    // The test goes first, so nothing in the account's own text can return before it. The marker
    // lands unquoted in a case pattern, so it must hold no blanks or shell characters.
    std::ofstream(rc, std::ios::binary | std::ios::trunc)
        << "case \"$BASH_EXECUTION_STRING\" in *" << marker << "*) exit 0;; esac\n"
        << before;
  }

  Json run(asio::awaitable<Json> task) { return sync(runtime_, std::move(task)); }
  std::string fails(asio::awaitable<Json> task) { return error_of(runtime_, std::move(task)); }

  // Its size also numbers the next scratch folder, so entries must not be taken out during a test.
  std::vector<fs::path> scratch_;
  // Each changed file with the text it had before.
  std::vector<std::pair<fs::path, std::string>> bashrc_;
};

// ---- copy and chmod -----------------------------------------------------

TEST_F(RemoteAdminTest, CopyRefusalsComeBeforeTheLookup) {
  // The id "nobody" has no connection, so the error shows how far a call got: a path refusal means
  // the checks stopped it, "Connexion inconnue" means they let it through to the lookup.
  struct Case {
    const char* from;
    const char* to;
    const char* error;
  };
  // The last three cases pass the checks. "." and doubled slashes are accepted where ".." is not.
  // "/srv/ab" begins with the text "/srv/a" but does not lie inside it, so containment must be
  // judged by whole path parts. "/" is accepted as a source although "/x" lies under it.
  const Case cases[] = {
      {"docs/a", "/b", "Chemin refusé pour une copie : docs/a"},
      {"/a", "", "Chemin refusé pour une copie : "},
      {"/srv/../etc", "/b", "Chemin refusé pour une copie : /srv/../etc"},
      {"/a", "/srv/a/..", "Chemin refusé pour une copie : /srv/a/.."},
      {"/srv/a", "/srv/a", "La source et la destination sont identiques."},
      {"/srv/a", "/srv/a/b", "Un dossier ne peut pas être copié dans lui-même."},
      {"/srv/./a", "/srv//b", "Connexion inconnue : nobody. Reconnecte-toi."},
      {"/srv/a", "/srv/ab", "Connexion inconnue : nobody. Reconnecte-toi."},
      {"/", "/x", "Connexion inconnue : nobody. Reconnecte-toi."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    EXPECT_EQ(fails(sftp_copy(pool_, "nobody", c.from, c.to)), c.error);
  }
}

TEST_F(RemoteAdminTest, CopyOutcomes) {
  auto user = account("KEY");
  std::string id = login("KEY");
  fs::path dir = scratch(user);
  // The modes 0640, 0750 and 0600 differ from the 0644 and 0755 that a usual 022 umask gives, so a
  // copy that lost its mode would show.
  make_file(dir / "a.txt", "alpha", &user, 0640);
  make_dir(dir / "tree", &user, 0750);
  make_dir(dir / "tree" / "sub", &user, 0750);
  make_file(dir / "tree" / "sub" / "deep.txt", "deep", &user, 0600);

  // A file keeps its bytes and mode; a folder is copied whole, to the exact new path.
  EXPECT_TRUE(run(sftp_copy(pool_, id, (dir / "a.txt").string(), (dir / "a (1).txt").string())).is_null());
  // Unquoted, the space and the parentheses in this name would be shell syntax, so the file's
  // presence also shows that the path was quoted.
  EXPECT_EQ(read_file(dir / "a (1).txt"), "alpha");
  EXPECT_EQ(mode_of(dir / "a (1).txt"), 0640u);
  // The target does not exist yet. cp given an existing folder would put the tree inside it, as
  // tree2/tree, and the next check looks for tree2/sub.
  EXPECT_TRUE(run(sftp_copy(pool_, id, (dir / "tree").string(), (dir / "tree2").string())).is_null());
  EXPECT_EQ(read_file(dir / "tree2" / "sub" / "deep.txt"), "deep");
  EXPECT_EQ(mode_of(dir / "tree2" / "sub"), 0750u);

  // The French prefix is the program's and the rest is the output of cp itself. Only its start is
  // compared, as the paths follow.
  std::string missing = fails(sftp_copy(pool_, id, (dir / "none").string(), (dir / "x").string()));
  EXPECT_TRUE(missing.starts_with("Copie impossible : cp: cannot stat")) << missing;
  // The source is readable, so the refusal comes from writing into root's folder.
  std::string denied =
      fails(sftp_copy(pool_, id, (dir / "a.txt").string(), env("VELMAR_SSHD_ROOT_ONLY_DIR") + "/a.txt"));
  EXPECT_TRUE(denied.starts_with("Copie impossible : ")) << denied;
  EXPECT_NE(denied.find("Permission denied"), std::string::npos) << denied;

  // This account's server side answers a command with a sentence instead of running it. That
  // sentence must reach the user as the reason, in the place where cp's message would stand.
  std::string sftp_only = login("SFTPONLY");
  auto sftp_user = account("SFTPONLY");
  fs::path sftp_dir = scratch(sftp_user);
  make_file(sftp_dir / "a.txt", "alpha", &sftp_user);
  EXPECT_EQ(fails(sftp_copy(pool_, sftp_only, (sftp_dir / "a.txt").string(), (sftp_dir / "b.txt").string())),
            "Copie impossible : This service allows sftp connections only.");
}

// With an exit status of 0 and no output, the status alone looks like success. The error can only
// come from looking for the destination afterwards.
TEST_F(RemoteAdminTest, CopyThatRanNothingIsAnError) {
  auto user = account("PASSWORD");
  fs::path dir = scratch(user);
  make_file(dir / "a.txt", "alpha", &user);
  // The marker stands in the destination's name alone, so the copy's command line is the one that
  // exits early.
  run_nothing_for(user, "velmar-runs-nothing");
  std::string id = login("PASSWORD");
  std::string to = (dir / "velmar-runs-nothing").string();
  // The message names both paths, so the user learns which file was expected and where.
  EXPECT_EQ(fails(sftp_copy(pool_, id, (dir / "a.txt").string(), to)),
            "Copie de " + (dir / "a.txt").string() + " impossible : la destination " + to +
                " est absente après la copie.");
}

TEST_F(RemoteAdminTest, ChmodOutcomes) {
  auto user = account("KEY");
  std::string id = login("KEY");
  fs::path dir = scratch(user);
  make_dir(dir / "site", &user, 0700);
  make_dir(dir / "site" / "inner", &user, 0700);
  make_file(dir / "site" / "inner" / "page.html", "x", &user, 0600);
  make_file(dir / "motd", "x", &user, 0600);

  // Both three and four octal digits are accepted: "644" here, "0755" and "2775" below.
  EXPECT_TRUE(run(sftp_chmod(pool_, id, (dir / "motd").string(), "644", false)).is_null());
  EXPECT_EQ(mode_of(dir / "motd"), 0644u);
  EXPECT_TRUE(run(sftp_chmod(pool_, id, (dir / "site").string(), "0755", true)).is_null());
  EXPECT_EQ(mode_of(dir / "site"), 0755u);
  // A recursive run gives one mode to folders and files alike, so the page becomes executable too.
  EXPECT_EQ(mode_of(dir / "site" / "inner" / "page.html"), 0755u);
  // Setgid sticks because the folder's group is the account's own; the kernel drops the bit when
  // the caller is not in the group. The inner folder still at 0755 shows that false really stops
  // the recursion.
  EXPECT_TRUE(run(sftp_chmod(pool_, id, (dir / "site").string(), "2775", false)).is_null());
  EXPECT_EQ(mode_of(dir / "site"), 02775u);
  EXPECT_EQ(mode_of(dir / "site" / "inner"), 0755u);

  // Here the text starts with a code, parted from the message by \x1f. The expected string is
  // split in two right after it because a hex escape takes all hex digits that follow, and the "c"
  // of "chmod" is one.
  std::string denied = fails(sftp_chmod(pool_, id, env("VELMAR_SSHD_ROOT_ONLY_DIR"), "777", false));
  EXPECT_TRUE(denied.starts_with("VELMAR_ERR:permission_denied\x1f"
                                 "chmod impossible : chmod: changing permissions of"))
      << denied;
  EXPECT_TRUE(denied.ends_with(": Operation not permitted")) << denied;
  // The mode before the attempt was 0755 as well, so the refused call changed nothing.
  EXPECT_EQ(mode_of(env("VELMAR_SSHD_ROOT_ONLY_DIR")), 0755u);

  struct Case {
    const char* path;
    const char* mode;
    const char* error;
  };
  // Each bad mode breaks the rule another way: two digits, five digits, digits above 7, symbolic
  // form, a trailing blank. The blank is echoed as typed, hence two spaces in that message. "/"
  // passes the checks and ends at the lookup.
  const Case cases[] = {
      {"etc/motd", "644", "Chemin refusé pour un chmod : etc/motd"},
      {"/srv/../etc", "644", "Chemin refusé pour un chmod : /srv/../etc"},
      {"/srv", "75", "Mode invalide : 75 (trois ou quatre chiffres octaux attendus)."},
      {"/srv", "07555", "Mode invalide : 07555 (trois ou quatre chiffres octaux attendus)."},
      {"/srv", "789", "Mode invalide : 789 (trois ou quatre chiffres octaux attendus)."},
      {"/srv", "+x", "Mode invalide : +x (trois ou quatre chiffres octaux attendus)."},
      {"/srv", "755 ", "Mode invalide : 755  (trois ou quatre chiffres octaux attendus)."},
      {"/", "755", "Connexion inconnue : nobody. Reconnecte-toi."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.mode);
    EXPECT_EQ(fails(sftp_chmod(pool_, "nobody", c.path, c.mode, false)), c.error);
  }
}

// ---- the remote trash -----------------------------------------------------

std::chrono::system_clock::time_point fixed_clock() { return std::chrono::system_clock::time_point(1700000000s); }

TEST_F(RemoteAdminTest, TrashMovesAsideAndNeverOverwrites) {
  auto user = account("KEY");
  std::string id = login("KEY");
  fs::path dir = scratch(user);
  const std::string d = dir.string();
  // The clock is a plain function pointer, so a fixed function freezes time and makes the stored
  // names predictable, collisions included.
  TrashOptions same_second;
  same_second.now = &fixed_clock;

  make_file(dir / "a.txt", "first", &user);
  // A stored name is the time in seconds, a dash and the old name. The answer carries the new path
  // and the origin.
  auto first = run(sftp_trash(pool_, id, d + "/a.txt", same_second));
  EXPECT_EQ(first, Json::parse(R"({"path": ")" + d + R"(/.velmar-trash/1700000000-a.txt", "origin": ")" + d +
                               R"(/a.txt"})"));
  EXPECT_FALSE(fs::exists(dir / "a.txt"));
  // The same name again within the same second goes to the next free second's name.
  make_file(dir / "a.txt", "second", &user);
  auto second = run(sftp_trash(pool_, id, d + "/a.txt", same_second));
  EXPECT_EQ(second["path"], d + "/.velmar-trash/1700000001-a.txt");
  // Both texts are read back, since a rename over the first file would also have left a
  // valid-looking answer.
  EXPECT_EQ(read_file(dir / ".velmar-trash" / "1700000000-a.txt"), "first");
  EXPECT_EQ(read_file(dir / ".velmar-trash" / "1700000001-a.txt"), "second");
  // An empty folder would replace an empty stored folder of the same name: it moves on too.
  make_dir(dir / ".velmar-trash" / "1700000000-empty", &user);
  make_dir(dir / "empty", &user);
  // rename() silently replaces an empty folder, so its success says nothing about a clash; the
  // name has to be found free beforehand.
  EXPECT_EQ(run(sftp_trash(pool_, id, d + "/empty", same_second))["path"], d + "/.velmar-trash/1700000001-empty");
  EXPECT_TRUE(fs::is_directory(dir / ".velmar-trash" / "1700000000-empty"));

  // The real clock; an entry inside a trash lands in a nested trash.
  auto before = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count());
  make_file(dir / "b.txt", "b", &user);
  auto now = run(sftp_trash(pool_, id, d + "/b.txt"));
  std::string path = now["path"];
  ASSERT_TRUE(path.starts_with(d + "/.velmar-trash/") && path.ends_with("-b.txt")) << path;
  // "/.velmar-trash/" is 15 characters long, so the cut starts at the first digit, and stoull
  // stops by itself at the dash.
  auto at = std::stoull(path.substr(d.size() + 15));
  // The test and the server share a machine and so a clock. The start was cut to whole seconds,
  // and the five seconds above it leave room for a slow run.
  EXPECT_GE(at, before);
  EXPECT_LE(at, before + 5);
  EXPECT_EQ(now["origin"], d + "/b.txt");
  auto nested = run(sftp_trash(pool_, id, d + "/.velmar-trash/1700000000-a.txt", same_second));
  // The stored name is treated like any other name, so a second time prefix goes in front of the
  // first one instead of replacing it.
  EXPECT_EQ(nested["path"], d + "/.velmar-trash/.velmar-trash/1700000000-1700000000-a.txt");

  // Things inside a trash may be trashed, as just shown, but not the trash folder itself.
  EXPECT_EQ(fails(sftp_trash(pool_, id, d + "/.velmar-trash")), "La corbeille ne peut pas être mise à la corbeille.");
  EXPECT_EQ(fails(sftp_trash(pool_, id, d + "/gone.txt")),
            "Mise à la corbeille de gone.txt impossible : No such file: No such file");
  fs::path locked = root_scratch();
  make_file(locked / "kept.txt", "k", nullptr);
  std::string denied = fails(sftp_trash(pool_, id, (locked / "kept.txt").string()));
  // No trash folder could be made there, so the rename finds no target folder.
  EXPECT_EQ(denied, "Mise à la corbeille de kept.txt impossible : No such file: No such file");
  EXPECT_TRUE(fs::exists(locked / "kept.txt"));
}

// All spellings of the root are refused, not just "/", as are an empty path, a relative one and
// one with "..". The message repeats the path as it was given.
TEST_F(RemoteAdminTest, TrashRefusesTheRootAndBadPathsFirst) {
  for (const char* path : {"/", "//", "/.", "/./", "", "srv/a", "/srv/../etc"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(fails(sftp_trash(pool_, "nobody", path)), std::string("Chemin refusé : ") + path);
  }
  // The same "." and "//" that are refused when they spell the root are accepted inside a longer
  // path.
  for (const char* path : {"/srv/./a", "/srv//a"}) {
    EXPECT_EQ(fails(sftp_trash(pool_, "nobody", path)), "Connexion inconnue : nobody. Reconnecte-toi.");
  }
}

TEST_F(RemoteAdminTest, TrashListReadsStoredNames) {
  auto user = account("KEY");
  std::string id = login("KEY");
  fs::path dir = scratch(user);
  const std::string d = dir.string();
  // A folder that has no trash yet gives an empty list, not an error.
  EXPECT_EQ(run(sftp_trash_list(pool_, id, d)), Json::array());

  fs::path trash = dir / ".velmar-trash";
  make_dir(trash, &user);
  // Seven entries follow and five are expected back: the names with a backslash and with a control
  // byte are left out.
  make_file(trash / "42-a.txt", "12345", &user);
  make_file(trash / "notes-24.txt", "", &user);
  make_file(trash / "+5-x", "", &user);
  make_file(trash / "bad\\name", "", &user);
  make_file(trash / "ctl\x01name", "", &user);
  make_dir(trash / "7-folder", &user);
  // A link to a folder, to show that the listing describes the link and does not follow it.
  fs::create_directory_symlink(trash / "7-folder", trash / "8-link");
  ::lchown((trash / "8-link").c_str(), user.uid, user.gid);

  auto listed = run(sftp_trash_list(pool_, id, d));
  // Indexed by path because the order of the listing is not part of what is tested.
  std::map<std::string, Json> by_path;
  for (const auto& entry : listed) by_path[entry["path"].get<std::string>()] = entry;
  ASSERT_EQ(by_path.size(), 5u) << listed.dump();
  // An unknown name would quietly insert an empty entry here, so the count is asserted first.
  auto entry = [&](const std::string& stored) { return by_path[d + "/.velmar-trash/" + stored]; };
  // Comparing the written text is stricter than ==, which takes 42 and 42.0 as equal; it also
  // shows that no further field is present.
  EXPECT_EQ(entry("42-a.txt").dump(),
            Json::parse(R"({"path": ")" + d + R"(/.velmar-trash/42-a.txt", "name": "a.txt", "at": 42, )"
                        R"("isDir": false, "size": 5})")
                .dump());
  // The name is split at its first dash. "notes" is not a number, so the time falls back to 0
  // while the name still loses that part and becomes "24.txt".
  EXPECT_EQ(entry("notes-24.txt")["at"], 0);
  EXPECT_EQ(entry("notes-24.txt")["name"], "24.txt");
  // A leading plus sign is read as part of the number.
  EXPECT_EQ(entry("+5-x")["at"], 5);
  EXPECT_EQ(entry("7-folder")["isDir"], true);
  // The size given for a folder is that of its own entry, not the sum of its content.
  EXPECT_EQ(entry("7-folder")["size"], size_of(trash / "7-folder"));
  EXPECT_EQ(entry("8-link")["isDir"], false);
  EXPECT_EQ(entry("8-link")["name"], "link");

  // The root may be listed although it may not be trashed.
  EXPECT_EQ(run(sftp_trash_list(pool_, id, "/")), Json::array());
}

TEST_F(RemoteAdminTest, TrashFolderThatIsALinkIsNeverUsed) {
  auto user = account("KEY");
  std::string id = login("KEY");
  fs::path dir = scratch(user);
  const std::string d = dir.string();
  // Another user's folder, reached through a link planted under the trash's name.
  fs::path elsewhere = dir / "elsewhere";
  make_dir(elsewhere, &user);
  make_file(elsewhere / "1-precious.txt", "keep", &user);
  // Root makes the link, and the call below then gives the link itself to the account, so that
  // ownership alone does not tell it from a trash the account made.
  fs::create_directory_symlink(elsewhere, dir / ".velmar-trash");
  ::lchown((dir / ".velmar-trash").c_str(), user.uid, user.gid);
  make_file(dir / "a.txt", "a", &user);

  // The file must stay where it was: moving it would have put it in the folder behind the link.
  EXPECT_EQ(fails(sftp_trash(pool_, id, d + "/a.txt")),
            "Mise à la corbeille de a.txt impossible : .velmar-trash n’est pas un vrai dossier");
  EXPECT_EQ(read_file(dir / "a.txt"), "a");
  // Still one entry, so nothing was moved into the folder behind the link.
  EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
  EXPECT_EQ(read_file(elsewhere / "1-precious.txt"), "keep");
  // Nothing listed, so nothing a purge could remove.
  EXPECT_EQ(run(sftp_trash_list(pool_, id, d)), Json::array());
  // A plain file of that name is no trash either.
  fs::remove(dir / ".velmar-trash");
  // remove() took away the link and not its target, which frees the name for a plain file.
  make_file(dir / ".velmar-trash", "", &user);
  EXPECT_EQ(fails(sftp_trash(pool_, id, d + "/a.txt")),
            "Mise à la corbeille de a.txt impossible : .velmar-trash n’est pas un vrai dossier");
  EXPECT_EQ(run(sftp_trash_list(pool_, id, d)), Json::array());
}

TEST_F(RemoteAdminTest, TrashSize) {
  auto user = account("KEY");
  std::string id = login("KEY");
  fs::path dir = scratch(user);
  // No trash folder counts as zero bytes, not as an error.
  EXPECT_EQ(run(sftp_trash_size(pool_, id, dir.string())), 0);
  // The apostrophe would end a single-quoted shell word, so this path reaches the measuring
  // command only if it is escaped.
  fs::path quoted = dir / "l'été";
  make_dir(quoted / ".velmar-trash", &user);
  make_file(quoted / ".velmar-trash" / "1-big", std::string(300 * 1024, 'x'), &user);
  auto bytes = run(sftp_trash_size(pool_, id, quoted.string())).get<std::uint64_t>();
  // The size is counted in whole KiB and then scaled to bytes. 300 KiB of data plus, say, 4 KiB
  // for the folder gives 304 * 1024 = 311296. The upper bound leaves room for other block sizes.
  EXPECT_EQ(bytes % 1024, 0u);
  EXPECT_GE(bytes, 300u * 1024);
  EXPECT_LT(bytes, 400u * 1024);
  EXPECT_EQ(fails(sftp_trash_size(pool_, "nobody", "/")), "Connexion inconnue : nobody. Reconnecte-toi.");
}

// ---- sudo ---------------------------------------------------------------------

TEST_F(RemoteAdminTest, SudoWithTheRightPassword) {
  std::string id = login("SUDO");
  // The login may not write here, so each change found below proves that the command ran as root.
  fs::path root = root_scratch();
  const std::string r = root.string();
  ScriptedPrompt prompt(password_of("SUDO"));
  // path2 has two uses: the mode for chmod and chmod_r, the new path for rename. The calls below
  // build on each other, so their order matters.
  auto sudo = [&](const char* op, const std::string& path, std::optional<std::string> path2 = {}) {
    return sftp_sudo(pool_, id, SudoTask{op, path, std::move(path2)}, prompt);
  };
  // "made" does not exist yet, so mkdir has to create the parent as well.
  EXPECT_TRUE(run(sudo("mkdir", r + "/made/deeper")).is_null());
  EXPECT_TRUE(fs::is_directory(root / "made" / "deeper"));
  EXPECT_TRUE(run(sudo("touch", r + "/made/l'été")).is_null());
  EXPECT_TRUE(fs::exists(root / "made" / "l'été"));
  EXPECT_TRUE(run(sudo("chmod", r + "/made/l'été", "0600")).is_null());
  EXPECT_EQ(mode_of(root / "made" / "l'été"), 0600u);
  EXPECT_TRUE(run(sudo("chmod_r", r + "/made", "750")).is_null());
  EXPECT_EQ(mode_of(root / "made" / "deeper"), 0750u);
  // 0750 shut other users out of root's folder; 0755 lets them in again before the rename.
  EXPECT_TRUE(run(sudo("chmod", r + "/made", "0755")).is_null());
  EXPECT_TRUE(run(sudo("rename", r + "/made/l'été", r + "/made/renamed")).is_null());
  EXPECT_TRUE(fs::exists(root / "made" / "renamed"));
  // The existence check just above is needed for this one to mean anything, as owner_of also gives
  // 0 for a missing path.
  EXPECT_EQ(owner_of(root / "made" / "renamed"), 0u);
  EXPECT_TRUE(run(sudo("rm_file", r + "/made/renamed")).is_null());
  EXPECT_FALSE(fs::exists(root / "made" / "renamed"));
  EXPECT_TRUE(run(sudo("rm_dir", r + "/made")).is_null());
  EXPECT_FALSE(fs::exists(root / "made"));
  auto shown = prompt.shown();
  // Eight single tasks make eight prompts: the password is asked for each time. Index 5 is the
  // rename, the sixth call.
  ASSERT_EQ(shown.size(), 8u);
  EXPECT_EQ(shown[0], "Créer le dossier :\n" + r + "/made/deeper");
  EXPECT_EQ(shown[5], "Renommer :\n" + r + "/made/l'été\n→ " + r + "/made/renamed");
}

// Tasks that walk a whole tree may take long in proportion to its size, so the limit must not
// apply to chmod_r and rm_dir.
TEST_F(RemoteAdminTest, SudoWholeTreeRunsAreNotCutByTheRunLimit) {
  std::string id = login("SUDO");
  fs::path root = root_scratch();
  // 20 folders of 20 files, 400 files in all, give both recursive tasks real work.
  for (int d = 0; d < 20; ++d) {
    make_dir(root / "tree" / std::to_string(d), nullptr);
    for (int f = 0; f < 20; ++f) make_file(root / "tree" / std::to_string(d) / std::to_string(f), "x", nullptr);
  }
  ScriptedPrompt prompt(password_of("SUDO"));
  SudoOptions tiny;
  tiny.run_limit = 1ms;  // shorter than any sudo run
  const std::string tree = (root / "tree").string();
  // A plain touch run with the same options times out, which proves that the limit is in force and
  // that the successes below are exemptions.
  EXPECT_EQ(fails(sftp_sudo(pool_, id, SudoTask{"touch", (root / "other").string(), {}}, prompt, tiny)),
            "Délai dépassé pour l'opération privilégiée.");
  EXPECT_TRUE(run(sftp_sudo(pool_, id, SudoTask{"chmod_r", tree, "700"}, prompt, tiny)).is_null());
  // The last file of the last folder, to show that the run reached the end of the tree.
  EXPECT_EQ(mode_of(root / "tree" / "19" / "19"), 0700u);
  // The exemption has to hold in a batch too, where each task has its own run.
  auto results = run(sftp_sudo_batch(pool_, id, {{"chmod_r", tree, "750"}, {"rm_dir", tree, {}}}, prompt, tiny));
  EXPECT_EQ(results[0]["ok"], true) << results.dump();
  EXPECT_EQ(results[1]["ok"], true) << results.dump();
  EXPECT_FALSE(fs::exists(root / "tree"));
}

TEST_F(RemoteAdminTest, SudoRemovesALinkNamedWithATrailingSlashNotItsTarget) {
  std::string id = login("SUDO");
  fs::path root = root_scratch();
  make_dir(root / "target", nullptr);
  make_file(root / "target" / "kept", "keep", nullptr);
  fs::create_symlink(root / "target", root / "link");
  ScriptedPrompt prompt(password_of("SUDO"));
  // "link/" names the folder behind the link when the system resolves it, so the slash must be
  // dropped before rm sees the path.
  EXPECT_TRUE(run(sftp_sudo(pool_, id, SudoTask{"rm_dir", (root / "link").string() + "/", {}}, prompt)).is_null());
  EXPECT_FALSE(fs::is_symlink(root / "link"));
  EXPECT_TRUE(fs::exists(root / "target" / "kept"));
  // The user is shown the path without the slash, the same one that is acted on.
  EXPECT_EQ(prompt.shown(), std::vector<std::string>{"Supprimer le dossier et tout son contenu :\n" +
                                                     (root / "link").string()});
}

TEST_F(RemoteAdminTest, SudoRenameNeverReplacesNorMovesInto) {
  std::string id = login("SUDO");
  fs::path root = root_scratch();
  const std::string r = root.string();
  make_file(root / "a", "a", nullptr);
  make_file(root / "b", "b", nullptr);
  make_dir(root / "folder", nullptr);
  ScriptedPrompt prompt(password_of("SUDO"));
  // mv would fail the user in two different ways: it would replace the file "b", and it would move
  // "a" into "folder" without an error.
  for (const char* target : {"/b", "/folder"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(fails(sftp_sudo(pool_, id, SudoTask{"rename", r + "/a", r + target}, prompt)),
              "La destination existe déjà : " + r + target);
  }
  EXPECT_TRUE(prompt.shown().empty());  // refused before the password is asked
  EXPECT_EQ(read_file(root / "b"), "b");
  EXPECT_FALSE(fs::exists(root / "folder" / "a"));

  // In a batch the target is checked at its turn: freed by an earlier task, taken by one.
  auto results = run(sftp_sudo_batch(pool_, id,
                                     {{"rm_file", r + "/b", {}},
                                      {"rename", r + "/a", r + "/b"},
                                      {"touch", r + "/c", {}},
                                      {"rename", r + "/b", r + "/c"}},
                                     prompt));
  EXPECT_EQ(results[1]["ok"], true) << results.dump();
  // Task 2 may take "b" since task 1 removed it; task 4 finds "c" just made by task 3. The refusal
  // is reported in its own result, under the source path, and does not fail the batch.
  EXPECT_EQ(results[3], Json::parse(R"({"path": ")" + r + R"(/b", "ok": false, "error": "La destination existe déjà : )" +
                                    r + R"(/c"})"));
  // "b" now holds the text of "a", so the second task ran and the fourth left it in place.
  EXPECT_EQ(read_file(root / "b"), "a");
}

TEST_F(RemoteAdminTest, SudoRefusedOrCancelled) {
  fs::path root = root_scratch();
  const std::string target = (root / "never").string();
  std::string sudo_id = login("SUDO");

  // sudo's own message is passed on, and the password that was tried must not appear in it.
  ScriptedPrompt wrong("not-the-password");
  std::string error = fails(sftp_sudo(pool_, sudo_id, SudoTask{"mkdir", target, {}}, wrong));
  EXPECT_NE(error.find("incorrect password attempt"), std::string::npos) << error;
  EXPECT_EQ(error.find("not-the-password"), std::string::npos);

  // Both the single call and the batch end with the same fixed text, so a caller can tell a cancel
  // from a failure.
  ScriptedPrompt declined(std::nullopt);
  EXPECT_EQ(fails(sftp_sudo(pool_, sudo_id, SudoTask{"mkdir", target, {}}, declined)), "VELMAR_SUDO_CANCELLED");
  EXPECT_EQ(fails(sftp_sudo_batch(pool_, sudo_id, {{"mkdir", target, {}}}, declined)), "VELMAR_SUDO_CANCELLED");
  // One prompt for the single task and one for the batch; the checks at the end of this test rely
  // on the count staying at 2.
  EXPECT_EQ(declined.shown().size(), 2u);

  std::string plain_id = login("PASSWORD");
  // The password is right here, so the refusal comes from the account's missing rights.
  ScriptedPrompt plain(password_of("PASSWORD"));
  error = fails(sftp_sudo(pool_, plain_id, SudoTask{"mkdir", target, {}}, plain));
  EXPECT_NE(error.find("is not in the sudoers file"), std::string::npos) << error;

  std::string sftp_id = login("SFTPONLY");
  ScriptedPrompt sftp_prompt(password_of("SFTPONLY"));
  EXPECT_EQ(fails(sftp_sudo(pool_, sftp_id, SudoTask{"mkdir", target, {}}, sftp_prompt)),
            "This service allows sftp connections only.");
  EXPECT_FALSE(fs::exists(target));

  // Checks, then the lookup, then the prompt.
  EXPECT_EQ(fails(sftp_sudo(pool_, "nobody", SudoTask{"nope", "/", {}}, declined)),
            "Chemin refusé pour une opération privilégiée : /");
  EXPECT_EQ(fails(sftp_sudo(pool_, "nobody", SudoTask{"mkdir", target, {}}, declined)),
            "Connexion inconnue : nobody. Reconnecte-toi.");
  // Still 2, so neither of the last two calls opened a prompt.
  EXPECT_EQ(declined.shown().size(), 2u);
}

TEST_F(RemoteAdminTest, NoSudoAnswerOrLogEverHoldsThePassword) {
  // The FORCESH account ignores the command and runs the password line through /bin/sh, which echoes it back.
  struct Case {
    const char* role;
    std::string password;  // what the prompt answers
    const char* expected;  // a part of the error text
  };
  // Each run has to fail. The SUDO account would succeed with its own password, so it gets a wrong
  // one; the others fail with the right one. For FORCESH the echo must come back with the password
  // masked.
  const std::vector<Case> cases = {
      {"SUDO", "wrong-" + password_of("PASSWORD"), "incorrect password attempt"},
      {"PASSWORD", password_of("PASSWORD"), "is not in the sudoers file"},
      {"SFTPONLY", password_of("SFTPONLY"), "This service allows sftp connections only."},
      {"FORCESH", password_of("FORCESH"), "********"},
  };
  const std::string target = (root_scratch() / "never").string();
  // From here until the capture ends, whatever this process prints to stderr is kept, so the
  // client's own diagnostics are searched too.
  testing::internal::CaptureStderr();
  std::vector<std::string> answers;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    std::string id = login(c.role);
    ScriptedPrompt prompt(c.password);
    answers.push_back(fails(sftp_sudo(pool_, id, SudoTask{"mkdir", target, {}}, prompt)));
    // A batch reports a failed task inside its result instead of throwing, so run() is used and
    // the whole answer is searched.
    answers.push_back(run(sftp_sudo_batch(pool_, id, {{"mkdir", target, {}}}, prompt)).dump());
    // The last entry is the batch answer, so size() - 2 is the answer of the single call.
    EXPECT_NE(answers[answers.size() - 2].find(c.expected), std::string::npos) << answers[answers.size() - 2];
  }
  const std::string diagnostics = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fs::exists(target));
  std::string server_log = read_file(env("VELMAR_SSHD_LOG"));
  // Each password is looked for in the answers of all accounts, not just its own. For the server
  // log the failure text gives the role and not the log's content.
  for (const Case& c : cases) {
    for (const std::string& seen : answers) EXPECT_EQ(seen.find(c.password), std::string::npos) << seen;
    EXPECT_EQ(diagnostics.find(c.password), std::string::npos) << diagnostics;
    EXPECT_EQ(server_log.find(c.password), std::string::npos) << c.role << " in the server log";
  }
}

// Each kind of task needs its own look at the result, as the exit status is 0 although nothing
// ran.
TEST_F(RemoteAdminTest, SudoThatRanNothingIsAnError) {
  auto user = account("SUDO");
  run_nothing_for(user, "velmar-runs-nothing");
  std::string id = login("SUDO");
  fs::path root = root_scratch();
  // Made beforehand so that rm_file finds it still there, rename finds its source unmoved and
  // chmod finds 0644 instead of 600. For mkdir and touch the missing new entry is the sign.
  make_file(root / "velmar-runs-nothing-file", "x", nullptr, 0644);
  ScriptedPrompt prompt(password_of("SUDO"));
  const std::string r = root.string();
  // The marker is part of the path in all five tasks, so each command line is caught.
  const SudoTask tasks[] = {
      {"mkdir", r + "/velmar-runs-nothing-dir", {}},
      {"touch", r + "/velmar-runs-nothing-new", {}},
      {"rm_file", r + "/velmar-runs-nothing-file", {}},
      {"rename", r + "/velmar-runs-nothing-file", r + "/moved"},
      {"chmod", r + "/velmar-runs-nothing-file", "600"},
  };
  for (const auto& task : tasks) {
    SCOPED_TRACE(task.op);
    EXPECT_EQ(fails(sftp_sudo(pool_, id, task, prompt)),
              "L'opération privilégiée est restée sans effet : " + task.path);
  }
  EXPECT_EQ(mode_of(root / "velmar-runs-nothing-file"), 0644u);
}

TEST_F(RemoteAdminTest, SudoBatch) {
  std::string id = login("SUDO");
  fs::path root = root_scratch();
  const std::string r = root.string();
  ScriptedPrompt prompt(password_of("SUDO"));

  // An empty batch is answered before the lookup: the unknown id causes no error and no password
  // is asked.
  EXPECT_EQ(run(sftp_sudo_batch(pool_, "nobody", {}, prompt)), Json::array());
  // A batch this long is refused as a whole.
  std::vector<SudoTask> too_many(501, SudoTask{"mkdir", r + "/x", {}});
  EXPECT_EQ(fails(sftp_sudo_batch(pool_, id, too_many, prompt)), "Lot privilégié trop grand.");
  // The third task lacks its mode. The full list is checked first, so the two good tasks before it
  // do not run either, as the absent folder "1" shows.
  EXPECT_EQ(fails(sftp_sudo_batch(pool_, id, {{"mkdir", r + "/1", {}}, {"touch", r + "/2", {}}, {"chmod", r + "/3", {}}},
                                  prompt)),
            "Mode manquant.");
  EXPECT_TRUE(prompt.shown().empty());
  EXPECT_FALSE(fs::exists(root / "1"));

  // Twelve folders and one chmod that must fail make 13 tasks, one more than the prompt spells
  // out.
  std::vector<SudoTask> tasks;
  for (int i = 1; i <= 12; ++i) tasks.push_back({"mkdir", r + "/d" + std::to_string(i), {}});
  tasks.push_back({"chmod", r + "/missing", "700"});
  auto results = run(sftp_sudo_batch(pool_, id, tasks, prompt));
  ASSERT_EQ(results.size(), 13u);
  for (int i = 0; i < 12; ++i) {
    // A success carries an explicit null error, so both outcomes have the same fields.
    EXPECT_EQ(results[i].dump(), Json::parse(R"({"path": ")" + tasks[i].path + R"(", "ok": true, "error": null})").dump());
  }
  // The failed task does not undo the twelve before it.
  EXPECT_EQ(results[12]["ok"], false);
  EXPECT_NE(results[12]["error"].get<std::string>().find("No such file or directory"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(root / "d12"));
  auto shown = prompt.shown();
  // One password serves the whole batch.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].starts_with("13 opérations privilégiées :\n\nCréer le dossier :\n" + r + "/d1\n\n")) << shown[0];
  // 13 tasks less the 12 described leaves "1 autres".
  EXPECT_TRUE(shown[0].ends_with("\n\n… et 1 autres")) << shown[0];
}

// ---- disk usage and the system snapshot -----------------------------------

TEST_F(RemoteAdminTest, DiskUsage) {
  auto user = account("KEY");
  std::string id = login("KEY");
  fs::path dir = scratch(user) / "l'été";
  make_dir(dir, &user);
  // Sizes rise in steps of 8 KiB, from 8 KiB for f0 to 200 KiB for f24, so block rounding cannot
  // change their order.
  for (int i = 0; i < 25; ++i) {
    make_file(dir / ("f" + std::to_string(i)), std::string(static_cast<std::size_t>(i + 1) * 8192, 'x'), &user);
  }
  make_dir(dir / ".cache", &user);
  make_file(dir / ".cache" / "big", std::string(2 * 1024 * 1024, 'x'), &user);
  // At 4 MiB this would head the list if it were counted. Names that begin with two dots are not
  // picked up.
  make_file(dir / "..double", std::string(4 * 1024 * 1024, 'x'), &user);

  std::string out = run(sftp_disk_usage(pool_, id, dir.string()));
  std::vector<std::string> lines;
  // Splits into lines. The final newline adds no empty line, because the loop stops at the end of
  // the text.
  for (std::size_t at = 0; at < out.size();) {
    auto end = out.find('\n', at);
    lines.push_back(out.substr(at, end - at));
    at = end == std::string::npos ? out.size() : end + 1;
  }
  // 26 entries could be listed and 20 are kept: .cache first, then the 19 files from f24 down to
  // f6.
  ASSERT_EQ(lines.size(), 20u) << out;
  // Sizes depend on the file system's blocks; the order and the paths do not.
  EXPECT_TRUE(lines[0].ends_with("M\t" + dir.string() + "/.cache")) << out;
  EXPECT_TRUE(lines[1].ends_with("K\t" + dir.string() + "/f24")) << out;
  EXPECT_TRUE(lines[19].ends_with("/f6")) << out;
  EXPECT_EQ(out.find("..double"), std::string::npos);

  // The path is used as given, so its closing slash stays and shows up as "//" in the result.
  std::string slash = run(sftp_disk_usage(pool_, id, dir.string() + "/.cache/"));
  EXPECT_TRUE(slash.ends_with("M\t" + dir.string() + "/.cache//big\n")) << slash;
  // A path that does not exist gives an empty text, not an error.
  EXPECT_EQ(run(sftp_disk_usage(pool_, id, (dir / "f1").string() + "-none")), "");
  // A folder the user may not read gives nothing (not the shared root-only folder: other tests fill it).
  fs::path closed = scratch(user) / "closed";
  // Without an owner both folders stay root's, and the next line closes the outer one to everybody
  // else.
  make_dir(closed / "inside", nullptr);
  fs::permissions(closed, fs::perms::owner_all);
  EXPECT_EQ(run(sftp_disk_usage(pool_, id, closed.string())), "");
  EXPECT_EQ(fails(sftp_disk_usage(pool_, "nobody", "/")), "Connexion inconnue : nobody. Reconnecte-toi.");
}

TEST_F(RemoteAdminTest, SystemSnapshot) {
  std::string id = login("KEY");
  auto held = connection(id);
  // The last use is set back by an hour, so a refresh of it by the next call would be plain to
  // see.
  held->set_last_activity_for_test(std::chrono::steady_clock::now() - 1h);
  auto stats = run(sftp_system_stats(pool_, id));
  EXPECT_GE(held->idle_time(), 1h);  // polling is not use

  std::vector<std::string> keys;
  // The order of the keys is checked as well as their names.
  for (const auto& [key, value] : stats.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"df", "mem", "uptime", "processes", "os"}));
  EXPECT_TRUE(stats["df"].get<std::string>().starts_with("Filesystem")) << stats.dump();
  // Two forms are accepted, the table of free and the lines of /proc/meminfo, as a server may lack
  // the first.
  EXPECT_TRUE(stats["mem"].get<std::string>().find("Mem:") != std::string::npos ||
              stats["mem"].get<std::string>().starts_with("MemTotal:"))
      << stats.dump();
  EXPECT_NE(stats["uptime"].get<std::string>().find("load average"), std::string::npos) << stats.dump();
  std::string processes = stats["processes"];
  EXPECT_TRUE(processes.starts_with("PID")) << processes;
  EXPECT_LE(std::count(processes.begin(), processes.end(), '\n'), 14);
  EXPECT_TRUE(stats["os"].get<std::string>().starts_with("Linux ")) << stats.dump();

  // A user action counts as use.
  run(sftp_disk_usage(pool_, id, "/nonexistent"));
  // The folder does not exist, yet the request still counts as activity.
  EXPECT_LT(held->idle_time(), 1h);
  held.reset();
  EXPECT_EQ(fails(sftp_system_stats(pool_, "nobody")), "Connexion inconnue : nobody. Reconnecte-toi.");
}

TEST_F(RemoteAdminTest, RunsAbandonedAtTheirDeadline) {
  velmar::test::StallRelay relay(ssh::testing::sshd_port());
  // The login must finish while data still flows. Stalling afterwards leaves a connection that
  // looks open but never answers.
  std::string id = login_through(relay);
  relay.stall();
  // The short limits keep the test quick. Each operation names itself in its own timeout message.
  EXPECT_EQ(fails(sftp_disk_usage(pool_, id, "/", 300ms)), "Délai dépassé pour l'analyse disque.");
  EXPECT_EQ(fails(sftp_system_stats(pool_, id, 300ms)), "Délai dépassé pour les stats système.");
  ScriptedPrompt prompt("whatever");
  SudoOptions quick;
  quick.run_limit = 300ms;
  EXPECT_EQ(fails(sftp_sudo(pool_, id, SudoTask{"mkdir", "/tmp/velmar-never", {}}, prompt, quick)),
            "Délai dépassé pour l'opération privilégiée.");
  // The first timeout does not end the batch with an exception: both tasks get a result with the
  // same error.
  auto results = run(sftp_sudo_batch(pool_, id, {{"mkdir", "/tmp/velmar-never", {}}, {"touch", "/tmp/velmar-n2", {}}},
                                     prompt, quick));
  EXPECT_EQ(results[0]["error"], "Délai dépassé pour l'opération privilégiée.");
  EXPECT_EQ(results[1]["error"], "Délai dépassé pour l'opération privilégiée.");
  // Data flows again before the fixture closes the connection.
  relay.resume();
}

// ---- hostile names through every template, in dash and bash ---------------

TEST_F(RemoteAdminTest, HostileNamesStayOneWord) {
  auto user = account("SUDO");
  std::string id = login("SUDO");
  auto held = connection(id);
  fs::path dir = scratch(user);
  fs::path root = root_scratch();
  // The names cover quotes, both forms of command substitution, a variable, a glob, a separator,
  // option look-alikes, a backslash, control characters and non-ASCII letters.
  const std::string names[] = {
      "with space", "it's", "'",     "''",          "$(touch pwned)", "`touch pwned`", "a\\b",         "line\nbreak",
      "-rf",        "*",    "\"quoted\"", "tab\there", "$HOME",          "; touch pwned",   "--",           "l'été \u0085",
  };
  // The command is quoted once more because two shells read it: the login shell takes off this
  // outer layer, and dash or bash then parses the template itself. The input goes to the command's
  // standard input.
  auto exec_in = [&](const char* shell, const std::string& command, std::string input = {}) {
    std::string line = std::string(shell) + " -c " + ssh::single_quoted(command);
    return sync(runtime_, ssh::ssh_exec(*held, line, runtime::SecretText(std::move(input))));
  };
  // Counts on across both shells and the last loop, so no two rounds share a folder.
  int n = 0;
  for (const char* shell : {"dash", "bash"}) {
    for (const auto& name : names) {
      SCOPED_TRACE(std::string(shell) + " [" + name + "]");
      fs::path folder = dir / std::to_string(n++);
      make_dir(folder, &user);
      make_file(folder / name, "bytes", &user, 0600);
      const std::string source = (folder / name).string();
      const std::string copy = (folder / (name + ".copy")).string();

      auto copied = exec_in(shell, admin::copy_command(source, copy));
      EXPECT_EQ(copied.exit_status, 0u) << copied.output;
      EXPECT_EQ(read_file(copy), "bytes");
      auto changed = exec_in(shell, admin::chmod_command(copy, "640", false));
      EXPECT_EQ(changed.exit_status, 0u) << changed.output;
      EXPECT_EQ(mode_of(copy), 0640u);

      // Not created yet, so the first measurement must print nothing; the folder is made after it.
      const std::string measured = source + ".d";
      auto usage = exec_in(shell, admin::disk_usage_command(measured));
      EXPECT_EQ(usage.output, "");
      make_dir(measured, &user);
      make_file(measured + "/x", "x", &user);
      make_file(measured + "/.hidden", "x", &user);
      usage = exec_in(shell, admin::disk_usage_command(measured));
      // sort cuts lines at a newline inside a name; the name still reached du as one word.
      std::string tail = measured.substr(measured.rfind('\n') + 1);
      std::string head = name.find('\n') == std::string::npos ? "K\t" : "";
      EXPECT_NE(usage.output.find(head + tail + "/x\n"), std::string::npos) << usage.output;
      EXPECT_NE(usage.output.find(head + tail + "/.hidden\n"), std::string::npos) << usage.output;

      make_dir(measured + "/.velmar-trash", &user);
      make_file(measured + "/.velmar-trash/1-x", std::string(8192, 'x'), &user);
      auto size = exec_in(shell, admin::trash_size_command(measured));
      // The command prints KiB, so 8192 bytes must count for at least 8.
      EXPECT_GE(std::stoul(size.output), 8u) << size.output;

      // Both shells write into the same root folder, so the number keeps their targets apart.
      const std::string made = (root / (std::to_string(n) + name)).string();
      auto prepared = build_sudo_command({"mkdir", made, {}});
      // The password is sent as a line on standard input, so it needs the newline and never stands
      // in the command line.
      auto sudo = exec_in(shell, admin::sudo_command_line(prepared.command), password_of("SUDO") + "\n");
      EXPECT_EQ(sudo.exit_status, 0u) << sudo.output;
      EXPECT_TRUE(fs::is_directory(made));
    }
    // A folder named like an option is measured, not read as one.
    make_dir(dir / "-a", &user);
    make_file(dir / "-a" / "x", "x", &user);
    // The paths above are absolute and so begin with a slash. Only a relative one can begin with a
    // dash, hence the cd.
    auto usage = exec_in(shell, "cd " + ssh::single_quoted(dir.string()) + " && " + admin::disk_usage_command("-a"));
    EXPECT_NE(usage.output.find("K\t-a/x\n"), std::string::npos) << shell << ": " << usage.output;
  }
  // The commands themselves, through the account's login shell (bash).
  for (const auto& name : names) {
    SCOPED_TRACE("login shell [" + name + "]");
    fs::path folder = dir / std::to_string(n++);
    make_dir(folder, &user);
    make_file(folder / name, "bytes", &user, 0600);
    EXPECT_TRUE(run(sftp_copy(pool_, id, (folder / name).string(), (folder / "copy").string())).is_null());
    EXPECT_TRUE(run(sftp_chmod(pool_, id, (folder / "copy").string(), "640", false)).is_null());
    EXPECT_EQ(mode_of(folder / "copy"), 0640u);
    // The filler gives the trash at least 8192 bytes to measure and one plain name to list,
    // whatever the name under test is.
    make_file(folder / "filler", std::string(8192, 'x'), &user);
    run(sftp_trash(pool_, id, (folder / "filler").string()));
    run(sftp_trash(pool_, id, (folder / name).string()));
    EXPECT_GE(run(sftp_trash_size(pool_, id, folder.string())).get<std::uint64_t>(), 8192u);
    // Names that cannot stand as one plain name are left out of the listing.
    bool plain = name.find_first_of("\n\t\\") == std::string::npos && name.find("\u0085") == std::string::npos;
    // Two things were trashed. A newline, a tab, a backslash or U+0085 in the name hides that
    // entry and leaves the filler alone.
    EXPECT_EQ(run(sftp_trash_list(pool_, id, folder.string())).size(), plain ? 2u : 1u);
    ScriptedPrompt prompt(password_of("SUDO"));
    const std::string made = (root / ("login" + std::to_string(n) + name)).string();
    EXPECT_TRUE(run(sftp_sudo(pool_, id, SudoTask{"mkdir", made, {}}, prompt)).is_null());
    EXPECT_TRUE(fs::is_directory(made));
  }
  // A name that was run as code would have made this file, since a command over ssh starts in the
  // account's home.
  EXPECT_FALSE(fs::exists(user.home / "pwned"));
  held.reset();
}

}  // namespace
}  // namespace velmar::remote
