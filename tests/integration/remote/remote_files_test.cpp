// Browsing, reading, writing, creating, renaming and removing remote files
// against the harness's real sshd. Server files are made directly on disk
// (the tests run as root on the server's machine) and owned by the account.
#include "app/command_args.hpp"
#include "remote/remote_admin_commands.hpp"
#include "remote/remote_file_commands.hpp"
#include "text/text_codec.hpp"
#include "ssh_test_support.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>

namespace velmar::remote {
namespace {

using ssh::testing::env;
namespace fs = std::filesystem;

// Drives the remote file commands over a live SSH session and checks them from two sides: the Json
// or error text that comes back, and the server's disk, read directly by the test process.
// RemoteFilesTest logs in, makes a scratch folder and hands it to the account in owner_; the
// helpers then create files there that the session can work on. RemoteRemoveAllTest adds a tree of
// known size, so the number a recursive removal returns tells which of its two ways did the work.
// A test that changes account must set owner_ before it makes folders or files, because ownership
// is taken from that field. TearDown removes the folders first, then the extra accounts.
struct Account {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  fs::path home;
};

// getpwnam answers with a pointer into storage the next lookup may overwrite, so the fields are
// copied out at once. An unknown user throws: a default Account would carry uid 0, and files meant
// for the account would quietly stay root's.
Account account_of(const std::string& user) {
  const passwd* entry = ::getpwnam(user.c_str());
  if (entry == nullptr) throw std::runtime_error("no such user: " + user);
  return {user, entry->pw_uid, entry->pw_gid, entry->pw_dir};
}

// Binary mode and raw stream iterators keep NULs, line ends and invalid UTF-8 as they are on disk.
// A file that cannot be opened also reads as "", so a test expecting empty content has to check
// existence separately.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file is created by the test process, so it belongs to root until own() passes it on. The
// parent folder must exist: a stream that fails to open drops the bytes without an error.
void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Looks at a link itself, not its target. The mask keeps the nine permission bits plus setuid,
// setgid and sticky, and drops the file type: 0100750 becomes 0750. A missing path gives 0, the
// same as a file with no rights at all.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// Uses lstat so that a dangling link counts as present, where fs::exists would follow it and
// answer false.
bool present(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The string goes to the shell unquoted, so callers pass words it leaves alone, apart from globs
// they want expanded. The ASSERT returns from this helper alone: the calling test goes on after a
// failed command.
void run_as_root(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// Builds the marked error form: prefix, code, the separator byte 0x1F, then the detail. Marks can
// nest: denied(coded("mkdir", "/p : x")) is "VELMAR_ERR:permission_denied", 0x1F,
// "VELMAR_ERR:mkdir", 0x1F, "/p : x".
std::string coded(std::string_view code, const std::string& detail) {
  return "VELMAR_ERR:" + std::string(code) + "\x1f" + detail;
}

// A refusal for lack of rights, marked around the whole text.
std::string denied(const std::string& text) { return coded("permission_denied", text); }

// id_ stays the session of the KEY account for the whole test, while owner_ follows the account
// last switched to. A test that logs in as someone else must use the id that login returned, or
// the session and the owner of the files no longer match.
class RemoteFilesTest : public ssh::testing::SshTest {
 protected:
  // A skip in the base SetUp leaves that function only, hence the test of IsSkipped before going
  // on. owner_ is filled before folder_for, which gives the new folder to whoever owner_ names.
  void SetUp() override {
    SshTest::SetUp();
    if (IsSkipped()) return;
    trust_server();
    owner_ = account_of(env("VELMAR_SSH_KEY_USER"));
    id_ = login("KEY");
    work_ = folder_for(owner_);
  }
  // The error_code overload keeps a folder that is already gone or cannot be removed from
  // throwing, so the accounts below are still cleaned up.
  void TearDown() override {
    std::error_code ignored;
    for (const auto& dir : scratch_) fs::remove_all(dir, ignored);
    if (!extra_users_.empty()) {
      // Their sessions go first: userdel refuses an account still logged in.
      ssh::testing::sync(runtime_, pool_.take_all());
      ssh::wait_for_session_owners(ssh::testing::kSessionThreadsEndWithin);
      for (const auto& user : extra_users_) {
        // The commands are joined by ";" and not "&&" because pkill reports failure when no
        // process matched, and userdel must run all the same. With -r the home goes too, along
        // with the .bashrc written there.
        std::system(("pkill -KILL -u " + user + " 2>/dev/null; userdel -r " + user + " 2>/dev/null").c_str());
      }
    }
    SshTest::TearDown();
  }

  std::string login(const char* role) { return login_as(role); }

  // An account of this test alone, with the given login shell and, when
  // given, lines run first by bash for every command line. Removed in TearDown.
  std::string login_with_shell(const std::string& shell, const std::string& bashrc = {}) {
    // The harness's tag keeps the name apart from other runs; the pid and count from other tests.
    std::string user = env("VELMAR_SSH_KEY_USER").substr(0, 8) + "rf" + std::to_string(::getpid() % 100000) + "x" +
                       std::to_string(extra_users_.size());
    // Recorded before useradd runs, so TearDown tries to delete the account even if a later step
    // throws. The name was built from the size before this push: the first account of a test ends
    // in "x0", the second in "x1".
    extra_users_.push_back(user);
    // The new home is a sibling of the current owner's. This also holds for a second account in
    // one test, when owner_ is already the first extra account.
    fs::path homes = owner_.home.parent_path();
    std::string password = "pw" + std::to_string(std::random_device{}());
    run_as_root("useradd -m -d " + (homes / user).string() + " -s " + shell + " -K UMASK=022 " + user);
    // The doubled backslash leaves \n for the shell's printf to turn into the line end chpasswd
    // reads. The password is "pw" and digits, so it needs no quoting.
    run_as_root("printf '%s:%s\\n' " + user + " " + password + " | chpasswd");
    Account who = account_of(user);
    // Bash reads ~/.bashrc for a command line started by sshd, so a function defined here, such as
    // rm, takes the place of the real program. Writing replaces any skeleton file, which on some
    // systems returns early for non-interactive shells and would hide the lines. Dash does not
    // read this file, so the argument is of use with bash only.
    if (!bashrc.empty()) {
      fs::path rc = who.home / ".bashrc";
      write_file(rc, bashrc + "\n");
      ::chown(rc.c_str(), who.uid, who.gid);
    }
    // From here file(), own() and folder_for() work for the new account. Callers rely on this when
    // they call folder_for(owner_) right after the login.
    owner_ = who;
    // The KEY role's parameters are the starting point; user, password and method are replaced so
    // the login is by password to the account just made.
    ssh::ConnectParams p = params("KEY");
    p.user = user;
    p.password = runtime::SecretText::copy_of(password);
    p.auth_method = "password";
    return connect(std::move(p));
  }

  // `who` decides where the folder lies, but own() gives it to owner_, so the two must be the same
  // account. The list of scratch folders also numbers the names: the first ends in "-0", the next
  // in "-1", which is why the push may not be left out.
  fs::path folder_for(const Account& who) {
    fs::path dir = who.home / ("files-" + std::to_string(::getpid()) + "-" + std::to_string(scratch_.size()));
    fs::create_directories(dir);
    own(dir);
    scratch_.push_back(dir);
    return dir;
  }
  // Hands everything at `path` (links themselves, not their targets) to the account.
  void own(const fs::path& path) {
    ::lchown(path.c_str(), owner_.uid, owner_.gid);
    // symlink_status keeps a link to a folder from passing as a folder, and the recursive iterator
    // does not enter linked folders by default. Files behind a link thus keep their owner.
    if (fs::is_directory(fs::symlink_status(path))) {
      for (const auto& item : fs::recursive_directory_iterator(path)) ::lchown(item.path().c_str(), owner_.uid, owner_.gid);
    }
  }
  // Gives the direct parent and everything below it to the account, but not folders created higher
  // up: for base/a/b/f, "b" and "f" change hands while "a" stays root's until a later own(base).
  // For the same reason, anything meant to stay root's must be chowned after the last file() call
  // in its folder.
  fs::path file(const fs::path& path, std::string_view bytes = "x") {
    fs::create_directories(path.parent_path());
    write_file(path, bytes);
    own(path.parent_path());
    return path;
  }

  Json run(asio::awaitable<Json> task) { return ssh::testing::sync(runtime_, std::move(task)); }
  std::string fails(asio::awaitable<Json> task) { return ssh::testing::error_of(runtime_, std::move(task)); }

  Account owner_;
  std::string id_;
  fs::path work_;
  std::vector<fs::path> scratch_;
  std::vector<std::string> extra_users_;
};

// ---- browsing -------------------------------------------------------------

TEST_F(RemoteFilesTest, ListingFiltersNamesAndSortsFoldersFirstByBytes) {
  // Four of these names must be missing from the listing: the ones with a backslash, a tab, a
  // newline, and U+0085, a control character written as C2 85. The leading space, the three dots
  // and the invalid UTF-8 byte do not disqualify a name.
  for (const char* name : {"b", "a", "B", "ab", "é", "back\\slash", "tab\there", "new\nline", "nel\xC2\x85",
                           "caf\xE9", " lead", "..."}) {
    file(work_ / name);
  }
  fs::create_directories(work_ / "z");
  fs::create_symlink(work_ / "z", work_ / "to-z");
  own(work_);
  ::chmod((work_ / "a").c_str(), 0640);

  Json listing = run(sftp_list_dir(pool_, id_, work_.string()));
  std::vector<std::string> names;
  for (const auto& entry : listing) names.push_back(entry["name"].get<std::string>());
  // "z" leads as the one real folder. The rest follow by byte value: space 0x20, "." 0x2E, "B"
  // 0x42, then the lower-case letters, and "é" last because it starts with 0xC3. The lone byte E9
  // is shown as U+E0E9, that is 0xE000 + 0xE9, encoded EE 83 A9.
  EXPECT_EQ(names, (std::vector<std::string>{"z", " lead", "...", "B", "a", "ab", "b", "caf\xEE\x83\xA9", "to-z", "é"}));
  for (const auto& entry : listing) {
    std::string name = entry["name"];
    SCOPED_TRACE(name);
    EXPECT_FALSE(entry.contains("owner"));
    EXPECT_FALSE(entry.contains("group"));
    EXPECT_TRUE(entry.contains("mtime"));
    if (name == "z") {
      EXPECT_EQ(entry["is_dir"], true);
    }
    if (name == "to-z") {
      // Not followed: a link is a file with the link's own mode.
      EXPECT_EQ(entry["is_dir"], false);
      EXPECT_EQ(entry["mode"], 0777);
    }
    if (name == "a") {
      // The mode holds the permission bits without the file type: 0640, not 0100640.
      EXPECT_EQ(entry["mode"], 0640);
      EXPECT_EQ(entry["size"], 1);
    }
  }

  // The stat of the same link follows it.
  Json link_stat = run(sftp_stat(pool_, id_, (work_ / "to-z").string()));
  EXPECT_EQ(link_stat["isDir"], true);
}

// A Latin-1 name beside the UTF-8 name it used to be shown as: each command,
// given the name as listed and read back by the binding, hits that file alone.
TEST_F(RemoteFilesTest, NamesThatAreNotUtf8TravelBackToTheirOwnFile) {
  file(work_ / "caf\xE9", "latin-1");
  file(work_ / "caf\xEF\xBF\xBD", "replacement mark");
  own(work_);
  Json listing = run(sftp_list_dir(pool_, id_, work_.string()));
  std::vector<std::string> names;
  for (const auto& entry : listing) names.push_back(entry["name"].get<std::string>());
  const std::string latin = "caf\xEE\x83\xA9";
  // The order holds whether raw or shown names are compared: E9 on disk and EE as shown both come
  // before EF, the first byte of the replacement mark.
  ASSERT_EQ(names, (std::vector<std::string>{latin, "caf\xEF\xBF\xBD"}));

  // Sends a shown name through the same argument reader a command uses. It has to turn EE 83 A9
  // back into the single byte E9, otherwise the read below would miss the Latin-1 file.
  auto bound = [](const std::string& shown) { return app::CommandArgs("test", {{"path", shown}}).remote_path("path"); };
  const std::string shown = work_.string() + "/" + latin;
  EXPECT_EQ(run(sftp_read_text(pool_, id_, bound(shown), 100)), "latin-1");
  run(sftp_rename(pool_, id_, bound(shown), bound(shown + "-moved"), false));
  EXPECT_EQ(read_file(work_ / "caf\xE9-moved"), "latin-1");
  Json trashed = run(sftp_trash(pool_, id_, bound(shown + "-moved")));
  // The origin comes back in the shown form, not as raw bytes, so it can be given to a command
  // again through the binding. The path listed in the trash is passed through bound() below for
  // the same reason.
  EXPECT_EQ(trashed["origin"], shown + "-moved");
  EXPECT_FALSE(present(work_ / "caf\xE9-moved"));
  Json trash = run(sftp_trash_list(pool_, id_, work_.string()));
  ASSERT_EQ(trash.size(), 1u);
  EXPECT_EQ(trash[0]["name"], latin + "-moved");
  EXPECT_EQ(trash[0]["path"], trashed["path"]);
  run(sftp_remove(pool_, id_, bound(trash[0]["path"].get<std::string>()), false));
  EXPECT_EQ(run(sftp_trash_list(pool_, id_, work_.string())).size(), 0u);
  EXPECT_EQ(read_file(work_ / "caf\xEF\xBF\xBD"), "replacement mark");
}

TEST_F(RemoteFilesTest, ListingEmptyAndUnreadableFolders) {
  fs::create_directories(work_ / "empty");
  own(work_);
  // Compared as text so that an empty folder gives an empty array and not null, which a Json value
  // nobody filled would print.
  EXPECT_EQ(run(sftp_list_dir(pool_, id_, (work_ / "empty").string())).dump(), "[]");

  const std::string missing = (work_ / "missing").string();
  EXPECT_EQ(fails(sftp_list_dir(pool_, id_, missing)), coded("read_dir", missing + " : No such file: No such file"));
  const std::string plain = file(work_ / "plain.txt").string();
  EXPECT_TRUE(fails(sftp_list_dir(pool_, id_, plain)).starts_with(coded("read_dir", plain + " : ")));
}

TEST_F(RemoteFilesTest, StatAnswersMissingOnlyForNoSuchFile) {
  fs::path data = file(work_ / "data.bin", std::string(1234, 'd'));
  struct stat info {};
  ::stat(data.c_str(), &info);
  Json answer = run(sftp_stat(pool_, id_, data.string()));
  // Comparing the dump pins the order of the keys as well as their values.
  EXPECT_EQ(answer.dump(), "{\"exists\":true,\"isDir\":false,\"size\":1234,\"mtime\":" +
                               std::to_string(info.st_mtim.tv_sec) + "}");
  EXPECT_EQ(run(sftp_stat(pool_, id_, work_.string()))["isDir"], true);

  // A folder the account may not search: the path inside cannot be examined, which is not "missing".
  fs::create_directories(work_ / "closed");
  // The folder is closed after this call, not before: file() hands "closed" to the account, which
  // would undo the change of owner.
  file(work_ / "closed" / "inner");
  ::chmod((work_ / "closed").c_str(), 0700);
  ::chown((work_ / "closed").c_str(), 0, 0);
  const std::string inner = (work_ / "closed" / "inner").string();
  EXPECT_EQ(fails(sftp_stat(pool_, id_, inner)), "Examen de " + inner + " impossible : Permission denied: Permission denied");
  const char* kNothing = R"({"exists":false,"isDir":false,"size":0,"mtime":0})";
  EXPECT_EQ(run(sftp_stat(pool_, id_, (work_ / "missing").string())).dump(), kNothing);
}

// A session killed on the server: the file is there, and the stat that could not ask says so rather than "missing".
TEST_F(RemoteFilesTest, StatAfterAKilledSessionFailsInsteadOfAnsweringMissing) {
  // A separate account is needed because the pkill below ends every process of its user; with the
  // KEY account it would also cut the fixture's own session.
  std::string id = login_with_shell("/bin/bash");
  fs::path there = file(folder_for(owner_) / "there.txt", "here");
  // Shows that the session works and the path is right, so the failure after the kill can come
  // from the lost session alone.
  ASSERT_EQ(run(sftp_stat(pool_, id, there.string()))["exists"], true);
  run_as_root("pkill -KILL -u " + owner_.name);
  const std::string error = fails(sftp_stat(pool_, id, there.string()));
  EXPECT_NE(error, "");
  EXPECT_FALSE(error.starts_with("{")) << error;
  EXPECT_TRUE(present(there));
}

// A FIFO or a device is refused by its STAT before any OPEN: sftp-server would block in the open, and every later
// request of the connection with it.
TEST_F(RemoteFilesTest, SpecialFilesAreRefusedBeforeAnyOpen) {
  const fs::path fifo = work_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  fs::create_symlink(fifo, work_ / "to-pipe");
  own(work_);
  const std::string pipe = " impossible : ce n'est pas un fichier ordinaire (tube nommé)";
  // The link is tried as well because the check must look at what the link leads to. Nothing opens
  // the pipe for writing, so a read that got as far as the open would wait for good.
  for (const fs::path& path : {fifo, work_ / "to-pipe"}) {
    SCOPED_TRACE(path.string());
    EXPECT_EQ(fails(sftp_read_text(pool_, id_, path.string(), 100)), "Ouverture de " + path.string() + pipe);
    EXPECT_EQ(fails(sftp_read_base64(pool_, id_, path.string(), 100)), "Ouverture de " + path.string() + pipe);
  }
  EXPECT_EQ(fails(sftp_read_text(pool_, id_, "/dev/zero", 10)),
            "Ouverture de /dev/zero impossible : ce n'est pas un fichier ordinaire (périphérique en mode caractère)");
  // The same connection goes on answering.
  EXPECT_EQ(run(sftp_list_dir(pool_, id_, work_.string())).size(), 2u);
  EXPECT_EQ(run(sftp_read_text(pool_, id_, file(work_ / "plain.txt", "ok").string(), 10)), "ok");
}

TEST_F(RemoteFilesTest, HomeFolderIsTheAccountsAbsoluteHome) {
  EXPECT_EQ(run(sftp_home_dir(pool_, id_)), owner_.home.string());
}

TEST_F(RemoteFilesTest, UnknownConnectionIsRefusedByEveryCommand) {
  const std::string expected = "Connexion inconnue : nope. Reconnecte-toi.";
  // The path must be absolute and below the root: sftp_remove_all checks its path before it looks
  // up the connection, and would otherwise answer with a different message.
  const std::string p = (work_ / "x").string();
  EXPECT_EQ(fails(sftp_list_dir(pool_, "nope", p)), expected);
  EXPECT_EQ(fails(sftp_stat(pool_, "nope", p)), expected);
  EXPECT_EQ(fails(sftp_home_dir(pool_, "nope")), expected);
  EXPECT_EQ(fails(sftp_read_text(pool_, "nope", p, 10)), expected);
  EXPECT_EQ(fails(sftp_read_base64(pool_, "nope", p, 10)), expected);
  EXPECT_EQ(fails(sftp_write_text(pool_, "nope", p, "x")), expected);
  EXPECT_EQ(fails(sftp_mkdir(pool_, "nope", p)), expected);
  EXPECT_EQ(fails(sftp_create_file(pool_, "nope", p)), expected);
  EXPECT_EQ(fails(sftp_remove(pool_, "nope", p, false)), expected);
  EXPECT_EQ(fails(sftp_rename(pool_, "nope", p, p + "2")), expected);
  EXPECT_EQ(fails(sftp_remove_all(pool_, "nope", p)), expected);
  EXPECT_FALSE(present(p));
}

// ---- reading and writing ----------------------------------------------------

TEST_F(RemoteFilesTest, BytesRoundTripThroughReadAndWrite) {
  struct Case {
    const char* label;
    std::string bytes;
    std::string base64;
  };
  // The NUL case passes its length because a string built from the bare literal would stop at "a".
  // The last case ends in E2 82, the first two bytes of a three-byte character, as a file cut at a
  // size limit would.
  const Case cases[] = {
      {"empty", "", ""},
      {"plain UTF-8", "bonjour é\n", "Ym9uam91ciDDqQo="},
      {"Latin-1 byte", "\xE9", "6Q=="},
      {"NUL bytes", std::string("a\0b", 3), "YQBi"},
      {"stray bytes", "\xFF\xFE ok \x80", "//4gb2sggA=="},
      {"cut inside a character", "fin \xE2\x82", "ZmluIOKC"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::path source = file(work_ / ("in-" + std::to_string(n)), c.bytes);
    // The counter moves on here, after the source name has used it, so both files of a case share
    // a number. The Latin-1 case is "in-2", which the check after the loop reads again.
    fs::path target = work_ / ("out-" + std::to_string(n++));
    Json text = run(sftp_read_text(pool_, id_, source.string(), 1000));
    EXPECT_EQ(text, text::decode_text(c.bytes));
    EXPECT_EQ(run(sftp_read_base64(pool_, id_, source.string(), 1000)), c.base64);
    // Writes back exactly the text that was read. The target must equal the source byte for byte,
    // so opening and saving a file unchanged cannot alter bytes that are not UTF-8.
    EXPECT_EQ(run(sftp_write_text(pool_, id_, target.string(), text.get<std::string>())), nullptr);
    EXPECT_EQ(read_file(target), c.bytes);
  }
  // The mapping of a lone byte, as the editor sees it.
  EXPECT_EQ(run(sftp_read_text(pool_, id_, (work_ / "in-2").string(), 10)), "\xEE\x83\xA9");
}

TEST_F(RemoteFilesTest, ReadsStopAtTheirLimits) {
  std::string big(9 * 1024 * 1024, 'a');
  big[kReadTextLimit - 1] = '\xC3';  // the text limit cuts "é" in half
  big[kReadTextLimit] = '\xA9';
  fs::path path = file(work_ / "big.txt", big);

  // Asks for more than the 9,437,184 bytes the file holds, so what ends the read is the command's
  // own limit and not the file's size.
  std::string text = run(sftp_read_text(pool_, id_, path.string(), 10'000'000));
  // The cut leaves limit - 1 letters and the lone byte C3. That byte is shown as U+E0C3, three
  // bytes long (EE 83 83), so the text comes out two bytes longer than the limit.
  EXPECT_EQ(text.size(), kReadTextLimit - 1 + 3);
  EXPECT_TRUE(text.ends_with("a\xEE\x83\x83"));
  std::string base64 = run(sftp_read_base64(pool_, id_, path.string(), 10'000'000));
  // Base64 gives four characters for each started group of three bytes, and adding 2 before the
  // division rounds up: 10 bytes give 4 * (12 / 3) = 16. This expects the read to stop at its
  // limit, below the file's size.
  EXPECT_EQ(base64.size(), 4 * ((kReadBase64Limit + 2) / 3));
  EXPECT_EQ(run(sftp_read_text(pool_, id_, path.string(), 3)), "aaa");
  // A limit of zero means no bytes, not "no limit".
  EXPECT_EQ(run(sftp_read_text(pool_, id_, path.string(), 0)), "");
  EXPECT_EQ(run(sftp_read_base64(pool_, id_, path.string(), 0)), "");
}

TEST_F(RemoteFilesTest, ReadFailures) {
  const std::string missing = (work_ / "missing").string();
  // Even a read of zero bytes has to report a missing file, so the limit must not cut the work
  // short before the path is examined.
  EXPECT_EQ(fails(sftp_read_text(pool_, id_, missing, 0)),
            "Ouverture de " + missing + " impossible : No such file: No such file");
  EXPECT_EQ(fails(sftp_read_base64(pool_, id_, missing, 10)),
            "Ouverture de " + missing + " impossible : No such file: No such file");
  // A folder is refused by its STAT, before the open that OpenSSH would grant.
  const std::string folder = work_.string();
  EXPECT_EQ(fails(sftp_read_text(pool_, id_, folder, 10)),
            "Ouverture de " + folder + " impossible : ce n'est pas un fichier ordinaire (dossier)");
}

TEST_F(RemoteFilesTest, SaveReplacesContentAndKeepsTheMode) {
  // Far longer than the text saved next, so a save that overwrote without truncating would leave a
  // tail of "o".
  fs::path path = file(work_ / "script.sh", std::string(100'000, 'o'));
  ::chmod(path.c_str(), 0750);
  EXPECT_EQ(run(sftp_write_text(pool_, id_, path.string(), "short\n")), nullptr);
  EXPECT_EQ(read_file(path), "short\n");
  EXPECT_EQ(mode_of(path), 0750u);

  // The size is odd, so with any even chunk size the last WRITE is a short one.
  std::string large(3 * 1024 * 1024 + 17, 'L');  // many WRITEs
  EXPECT_EQ(run(sftp_write_text(pool_, id_, path.string(), large)), nullptr);
  EXPECT_EQ(read_file(path), large);
  EXPECT_EQ(mode_of(path), 0750u);

  fs::path fresh = work_ / "fresh";
  // Saving nothing must still create the file. Existence and size are checked directly, since
  // read_file gives "" for a missing file too.
  EXPECT_EQ(run(sftp_write_text(pool_, id_, fresh.string(), "")), nullptr);
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_EQ(fs::file_size(fresh), 0u);
}

TEST_F(RemoteFilesTest, SaveFailuresAreCodedAsCreation) {
  const std::string orphan = (work_ / "no-folder" / "f.txt").string();
  EXPECT_EQ(fails(sftp_write_text(pool_, id_, orphan, "x")), coded("mkdir", orphan + " : No such file: No such file"));
  EXPECT_FALSE(fs::exists(work_ / "no-folder"));
  // This local name hides the denied() helper. The expected text here carries the creation code
  // alone, without the permission mark that sftp_create_file and sftp_mkdir put around theirs.
  const std::string denied = (fs::path(env("VELMAR_SSHD_ROOT_ONLY_DIR")) / "f.txt").string();
  EXPECT_EQ(fails(sftp_write_text(pool_, id_, denied, "x")),
            coded("mkdir", denied + " : Permission denied: Permission denied"));
  EXPECT_FALSE(fs::exists(denied));
}

// ---- creating, renaming, removing one entry ------------------------------------

TEST_F(RemoteFilesTest, CreateFileNeverEmptiesOrFollowsWhatIsThere) {
  fs::path kept = file(work_ / "kept.txt", "keep me");
  fs::create_directories(work_ / "folder");
  fs::create_symlink(work_ / "link-target", work_ / "dangling");
  own(work_);
  // The dangling link is the subtle case: a STAT that follows it finds nothing, yet the name is
  // taken. Creating through it would make "link-target", which is checked to be absent below.
  for (const fs::path& taken : {kept, work_ / "folder", work_ / "dangling"}) {
    SCOPED_TRACE(taken);
    EXPECT_EQ(fails(sftp_create_file(pool_, id_, taken.string())), "« " + taken.string() + " » existe déjà.");
  }
  EXPECT_EQ(read_file(kept), "keep me");
  EXPECT_FALSE(present(work_ / "link-target"));

  fs::path made = work_ / "made.txt";
  EXPECT_EQ(run(sftp_create_file(pool_, id_, made.string())), nullptr);
  EXPECT_TRUE(fs::is_regular_file(made));
  EXPECT_EQ(fs::file_size(made), 0u);
}

TEST_F(RemoteFilesTest, CreateFileWhereNothingCanBeExamined) {
  // STAT is refused, so the creation is tried, and refused too.
  fs::create_directories(work_ / "closed");
  ::chown((work_ / "closed").c_str(), 0, 0);
  ::chmod((work_ / "closed").c_str(), 0700);
  const std::string inside = (work_ / "closed" / "new.txt").string();
  EXPECT_EQ(fails(sftp_create_file(pool_, id_, inside)),
            denied(coded("mkdir", inside + " : Permission denied: Permission denied")));
}

TEST_F(RemoteFilesTest, RefusalsForLackOfRightsAreMarked) {
  const fs::path closed = fs::path(env("VELMAR_SSHD_ROOT_ONLY_DIR")) / ("marked-" + std::to_string(::getpid()));
  fs::create_directories(closed);
  // Written with write_file because file() would hand the folder to the account, and none of the
  // refusals below would happen.
  write_file(closed / "f.txt", "root's");  // stays root's
  const std::string made = (closed / "made").string(), kept = (closed / "f.txt").string();
  EXPECT_EQ(fails(sftp_mkdir(pool_, id_, made)),
            denied(coded("mkdir", made + " : Permission denied: Permission denied")));
  EXPECT_EQ(fails(sftp_remove(pool_, id_, kept, false)),
            denied(coded("remove", kept + " : Permission denied: Permission denied")));
  EXPECT_EQ(fails(sftp_rename(pool_, id_, kept, (closed / "renamed.txt").string())),
            denied(coded("rename", kept + " : Permission denied: Permission denied")));
  // Other failures carry no mark, whatever words their paths hold.
  const std::string named = (work_ / "Permission denied" / "x").string();
  EXPECT_EQ(fails(sftp_mkdir(pool_, id_, named)), coded("mkdir", named + " : No such file: No such file"));
  EXPECT_EQ(read_file(kept), "root's");
  fs::remove_all(closed);
}

TEST_F(RemoteFilesTest, MkdirRemoveAndRename) {
  const std::string made = (work_ / "made").string();
  EXPECT_EQ(run(sftp_mkdir(pool_, id_, made)), nullptr);
  EXPECT_TRUE(fs::is_directory(made));
  // The SFTP version OpenSSH speaks has no status for "already exists", so the server answers with
  // its general failure. The same goes for the non-empty folder below, where the message adds its
  // guess in brackets.
  EXPECT_EQ(fails(sftp_mkdir(pool_, id_, made)), coded("mkdir", made + " : Failure: Failure"));

  file(work_ / "made" / "inside");
  EXPECT_EQ(fails(sftp_remove(pool_, id_, made, true)),
            "Suppression de " + made + " impossible (dossier non vide ?) : Failure: Failure");
  // A file removal never falls back to RMDIR.
  EXPECT_TRUE(fails(sftp_remove(pool_, id_, made, false)).starts_with(coded("remove", made + " : ")));
  EXPECT_TRUE(fs::exists(work_ / "made" / "inside"));

  const std::string inside = (work_ / "made" / "inside").string();
  EXPECT_EQ(run(sftp_remove(pool_, id_, inside, false)), nullptr);
  EXPECT_EQ(run(sftp_remove(pool_, id_, made, true)), nullptr);
  EXPECT_FALSE(present(made));
  EXPECT_EQ(fails(sftp_remove(pool_, id_, inside, false)), coded("remove", inside + " : No such file: No such file"));

  fs::path from = file(work_ / "from.txt", "moved");
  fs::create_directories(work_ / "sub");
  own(work_);
  const std::string to = (work_ / "sub" / "to.txt").string();
  EXPECT_EQ(run(sftp_rename(pool_, id_, from.string(), to)), nullptr);
  EXPECT_EQ(read_file(to), "moved");
  EXPECT_FALSE(present(from));
  // The failure names the source only.
  std::string error = fails(sftp_rename(pool_, id_, from.string(), (work_ / "elsewhere").string()));
  EXPECT_EQ(error, coded("rename", from.string() + " : No such file: No such file"));
}

TEST_F(RemoteFilesTest, RenameOntoAnExistingFileReplacesItOnlyWhenAsked) {
  // Source and target share a base name, as when a file is dropped into another folder. The
  // refusal quotes that name alone, without its path.
  fs::path from = file(work_ / "incoming.txt", "incoming");
  fs::path to = file(work_ / "dest" / "incoming.txt", "replaced");
  own(work_);
  // OpenSSH refuses a plain RENAME onto an existing file with a bare failure: the user reads that the name is taken.
  EXPECT_EQ(fails(sftp_rename(pool_, id_, from.string(), to.string())), coded("rename", "« incoming.txt » existe déjà"));
  EXPECT_EQ(read_file(to), "replaced");
  // A failure with nothing in the way keeps the server's own words.
  fs::create_directories(work_ / "full");
  own(work_);
  // A folder cannot be moved below itself, and "inside" does not exist, so this failure has
  // nothing to do with a taken name.
  EXPECT_TRUE(fails(sftp_rename(pool_, id_, (work_ / "full").string(), (work_ / "full" / "inside").string()))
                  .starts_with(coded("rename", (work_ / "full").string() + " : ")));

  EXPECT_EQ(run(sftp_rename(pool_, id_, from.string(), to.string(), true)), nullptr);
  EXPECT_EQ(read_file(to), "incoming");
  EXPECT_FALSE(present(from));
  // Lists the folder to show that the replacement leaves no temporary or backup file beside the
  // target.
  std::vector<std::string> left;
  for (const auto& item : fs::directory_iterator(work_ / "dest")) left.push_back(item.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"incoming.txt"});

  // A replacing move that fails leaves the target as it was.
  EXPECT_EQ(fails(sftp_rename(pool_, id_, from.string(), to.string(), true)),
            coded("rename", from.string() + " : No such file: No such file"));
  EXPECT_EQ(read_file(to), "incoming");
}

// ---- recursive removal -------------------------------------------------------

// A tree of `folders` nested folders, each with two files, and a link out of it.
struct Tree {
  fs::path root;
  fs::path outside;
  std::size_t entries = 0;  // files and folders the SFTP walk removes
};

// The removal first runs rm through the account's shell and answers 1 whatever the tree held. When
// the shell cannot do it, an SFTP walk takes over and answers with the number of entries it
// removed. With make_tree's 11 entries the two results cannot be confused; for a single entry both
// give 1.
class RemoteRemoveAllTest : public RemoteFilesTest {
 protected:
  // Builds three levels with two files each, then a last empty "deeper". The file in "outside"
  // lies beyond the tree and is reachable through "link-out", so it shows whether a removal
  // followed the link.
  Tree make_tree(const fs::path& base) {
    Tree tree{base / "tree", base / "outside"};
    file(tree.outside / "precious", "keep");
    fs::path at = tree.root;
    for (int depth = 0; depth < 3; ++depth) {
      file(at / "one");
      file(at / "two");
      at /= "deeper";
    }
    fs::create_directories(at);
    fs::create_symlink(tree.outside, tree.root / "link-out");
    own(base);
    // The folders are the root and three times "deeper"; "outside" is not counted. The link counts
    // as one entry, removed as itself.
    tree.entries = 4 + 6 + 1;  // folders, files, the link
    return tree;
  }
};

TEST_F(RemoteRemoveAllTest, GuardRunsBeforeTheLookup) {
  // The connection is unknown on purpose: if the lookup came first, the error would be about the
  // connection. The refused forms are the empty path, relative ones, any with "..", and the root
  // in several spellings.
  for (const char* path : {"/", "", "srv/a", "/srv/../etc", "/srv/a/..", "//", "/./"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(fails(sftp_remove_all(pool_, "nope", path)),
              std::string("Chemin refusé pour une suppression récursive : ") + path);
  }
}

TEST_F(RemoteRemoveAllTest, ShellRemovesTheTreeAndLeavesLinkTargets) {
  Tree tree = make_tree(work_);
  EXPECT_EQ(run(sftp_remove_all(pool_, id_, tree.root.string())), 1);
  EXPECT_FALSE(present(tree.root));
  EXPECT_EQ(read_file(tree.outside / "precious"), "keep");

  // A single file can go this way because rm accepts one. The walk refuses it, as the test for the
  // SFTP-only account shows.
  fs::path single = file(work_ / "single.txt");
  EXPECT_EQ(run(sftp_remove_all(pool_, id_, single.string())), 1);
  EXPECT_FALSE(present(single));
}

TEST_F(RemoteRemoveAllTest, ALinkNamedWithTrailingSlashesGoesAloneItsTargetKeepsItsFiles) {
  struct Case {
    const char* label;
    const char* rm_function;  // "" for the real rm
    const char* suffix;
  };
  // The cases with the real rm must come first: they use id_ and work_ and need owner_ to be the
  // KEY account still. The first login_with_shell of the walk cases changes owner_ for good.
  // Status 127 from the rm function is what sends the removal to the walk.
  const Case cases[] = {
      {"shell, one slash", "", "/"},
      {"shell, two slashes", "", "//"},
      {"walk, one slash", "rm() { return 127; }", "/"},
      {"walk, no slash", "rm() { return 127; }", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string id = *c.rm_function ? login_with_shell("/bin/bash", c.rm_function) : id_;
    fs::path base = *c.rm_function ? folder_for(owner_) : work_ / c.label;
    file(base / "target" / "kept.txt", "keep");
    fs::create_symlink(base / "target", base / "link");
    own(base);
    // With a trailing slash the system resolves the link to its folder, so the suffix has to be
    // dropped before anything is removed. The answer is 1 on both ways, since the walk has one
    // entry to remove: the link.
    EXPECT_EQ(run(sftp_remove_all(pool_, id, (base / "link").string() + c.suffix)), 1);
    EXPECT_FALSE(fs::is_symlink(base / "link"));
    EXPECT_EQ(read_file(base / "target" / "kept.txt"), "keep");
  }
}

TEST_F(RemoteRemoveAllTest, ShellFailureIsReportedWithItsOutput) {
  // rm runs and fails: no walk, the server's words come back.
  fs::path root_owned = fs::path(env("VELMAR_SSHD_ROOT_ONLY_DIR")) / ("rf-" + std::to_string(::getpid()));
  fs::create_directories(root_owned / "inner");
  // Not made by folder_for, so it is registered by hand for TearDown.
  scratch_.push_back(root_owned);
  std::string error = fails(sftp_remove_all(pool_, id_, root_owned.string()));
  // The mark stands in front of the whole text, so denied() around the first words still gives a
  // valid prefix. The quoted path between the two checked ends is left open.
  EXPECT_TRUE(error.starts_with(denied("Suppression impossible : rm: cannot remove"))) << error;
  EXPECT_TRUE(error.ends_with(": Permission denied")) << error;
  EXPECT_TRUE(fs::exists(root_owned / "inner"));
}

TEST_F(RemoteRemoveAllTest, HostileNamesStayOneWordInDashAndBash) {
  // Each name becomes a folder that rm must receive as one word. A bare "*" would take the sibling
  // along, "$HOME" and "~" would point elsewhere, and the touch commands would leave a file named
  // "pwned".
  const std::vector<std::string> names = {
      "it's",      "a b",      "$(touch pwned)",                "`touch pwned`",
      "-rf",       "*",        "new\nline",                     "; touch pwned",
      "\"q\" 'q'", "tab\there", "back\\slash",                  "\xFF\xFE bytes",
      "--",        "~",        "$HOME",                         "!x",
  };
  for (const char* shell : {"/bin/dash", "/bin/bash"}) {
    SCOPED_TRACE(shell);
    std::string id = login_with_shell(shell);
    fs::path base = folder_for(owner_);
    file(base / "sibling", "stays");
    for (const auto& name : names) {
      SCOPED_TRACE(name);
      file(base / name / "inside");
      EXPECT_EQ(run(sftp_remove_all(pool_, id, (base / name).string())), 1);
      EXPECT_FALSE(present(base / name));
      EXPECT_EQ(read_file(base / "sibling"), "stays");
    }
    // Both places are checked because a stray touch would write to the folder the command runs in,
    // which is the home unless the command line changes it.
    EXPECT_FALSE(present(owner_.home / "pwned"));
    EXPECT_FALSE(present(base / "pwned"));
  }
}

TEST_F(RemoteRemoveAllTest, ShellOutcomesThatHandOverToTheWalk) {
  struct Case {
    const char* label;
    const char* rm_function;  // what `rm` does in the account's bash
    bool walked;
  };
  // An exit status of 0 is not taken at its word: if the tree is still there, the walk removes it.
  // Output on success does not matter. In the last case `command rm` reaches the real program; a
  // plain rm would call the function itself without end.
  const Case cases[] = {
      {"command not found", "rm() { return 127; }", true},
      {"success that removed nothing", "rm() { return 0; }", true},
      {"success with chatter", "rm() { echo noise; command rm \"$@\"; }", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string id = login_with_shell("/bin/bash", c.rm_function);
    Tree tree = make_tree(folder_for(owner_));
    EXPECT_EQ(run(sftp_remove_all(pool_, id, tree.root.string())), c.walked ? Json(tree.entries) : Json(1));
    EXPECT_FALSE(present(tree.root));
    EXPECT_EQ(read_file(tree.outside / "precious"), "keep");
  }
}

TEST_F(RemoteRemoveAllTest, ShellStatusWithOnlyBlanksGivesTheCode) {
  // The output is nothing but spaces, a tab and line ends, so there are no words to show and the
  // message falls back to the exit code. Status 3, unlike 127, does not hand over to the walk,
  // which is why the tree must still be there.
  std::string id = login_with_shell("/bin/bash", "rm() { printf ' \\n\\t\\n'; return 3; }");
  Tree tree = make_tree(folder_for(owner_));
  EXPECT_EQ(fails(sftp_remove_all(pool_, id, tree.root.string())),
            "Suppression de " + tree.root.string() + " impossible (code 3).");
  EXPECT_TRUE(fs::exists(tree.root / "one"));
}

TEST_F(RemoteRemoveAllTest, SftpOnlyAccountIsServedByTheWalk) {
  // Set before folder_for and make_tree, so that the files belong to the account whose session
  // will remove them.
  owner_ = account_of(env("VELMAR_SSH_SFTPONLY_USER"));
  std::string id = login("SFTPONLY");
  fs::path base = folder_for(owner_);
  Tree tree = make_tree(base);
  file(tree.root / "deeper" / "caf\xE9");  // not UTF-8: still removed
  // One more than the tree's own 11 for the added file, so 12: the name that is not UTF-8 is both
  // removed and counted.
  EXPECT_EQ(run(sftp_remove_all(pool_, id, tree.root.string())), tree.entries + 1);
  EXPECT_FALSE(present(tree.root));
  EXPECT_EQ(read_file(tree.outside / "precious"), "keep");

  fs::path empty = base / "empty";
  fs::create_directories(empty);
  own(empty);
  // The 1 here is the walk's count, the empty folder itself, and not the shell's fixed answer.
  EXPECT_EQ(run(sftp_remove_all(pool_, id, empty.string())), 1);

  // The walk lists the path as a folder first: a file or nothing is not removed.
  fs::path single = file(base / "single.txt");
  EXPECT_TRUE(fails(sftp_remove_all(pool_, id, single.string()))
                  .starts_with("Lecture de " + single.string() + " impossible : "));
  EXPECT_TRUE(present(single));
  const std::string missing = (base / "missing").string();
  EXPECT_EQ(fails(sftp_remove_all(pool_, id, missing)),
            "Lecture de " + missing + " impossible : No such file: No such file");
}

TEST_F(RemoteRemoveAllTest, WalkPassesOverNamesItCannotUseAndStopsAtTheFirstFailure) {
  owner_ = account_of(env("VELMAR_SSH_SFTPONLY_USER"));
  std::string id = login("SFTPONLY");
  fs::path base = folder_for(owner_);
  // Read order: root, then (last pushed first) the folders below it.
  file(base / "t" / "plain");
  // The walk passes over a name with a backslash, as the listing does. The file therefore stays
  // and keeps "held" from being empty, which is what makes its removal fail.
  file(base / "t" / "held" / "back\\slash");
  file(base / "t" / "held" / "ok");
  file(base / "t" / "held" / "below" / "x");
  own(base);
  const std::string held = (base / "t" / "held").string();
  std::string error = fails(sftp_remove_all(pool_, id, (base / "t").string()));
  EXPECT_TRUE(error.starts_with("Suppression de " + held + " impossible : ")) << error;
  EXPECT_TRUE(present(base / "t" / "held" / "back\\slash"));
  EXPECT_FALSE(present(base / "t" / "held" / "ok"));
  EXPECT_FALSE(present(base / "t" / "plain"));
  EXPECT_FALSE(present(base / "t" / "held" / "below"));  // read after "held", so removed before it
  // Folders go in the reverse of the order they were read, t, held, below. So "below" is removed
  // first, "held" fails, and the walk ends there without trying "t".
  EXPECT_TRUE(present(base / "t"));
}

TEST_F(RemoteRemoveAllTest, WalkCapCountsFilesAndFoldersRead) {
  owner_ = account_of(env("VELMAR_SSH_SFTPONLY_USER"));
  std::string id = login("SFTPONLY");
  fs::path base = folder_for(owner_);
  // The root and 9 folders, and 99,990 files: exactly 100,000 entries. The
  // root stays root's, so the first REMOVE (its own file) is refused: a walk
  // that passed the cap shows as that refusal, without 100,000 requests.
  fs::path root = base / "many";
  fs::create_directories(root);
  std::ofstream(root / "blocker");
  for (int f = 0; f < 9; ++f) {
    fs::path dir = root / ("d" + std::to_string(f));
    fs::create_directories(dir);
    // d0 gets one file fewer to make room for "blocker": 1 + 11,109 + 8 * 11,110 = 99,990 files.
    // With the root and nine folders that makes 100,000.
    for (int i = 0; i < (f == 0 ? 11'109 : 11'110); ++i) std::ofstream(dir / std::to_string(i));
  }
  // The shell expands d*, so the nine folders and their files go to the account while the root and
  // "blocker" stay root's. The colon with no group after it selects the account's login group.
  run_as_root("chown -R " + owner_.name + ": " + root.string() + "/d*");
  std::ofstream(root / "d8" / "one-more");

  // With "one-more" there are 100,001 entries, one above the cap. The refusal must come before
  // anything is removed.
  EXPECT_EQ(fails(sftp_remove_all(pool_, id, root.string())),
            "Plus de 100000 entrées — suppression refusée par prudence.");
  EXPECT_TRUE(present(root / "d8" / "one-more"));

  fs::remove(root / "d8" / "one-more");
  // Exactly 100,000 entries pass the cap, and the first removal, "blocker", is then refused
  // because its folder is root's. The file in d0 is still there afterwards, since the walk stops
  // at that first failure.
  EXPECT_EQ(fails(sftp_remove_all(pool_, id, root.string())),
            denied("Suppression de " + (root / "blocker").string() +
                   " impossible : Permission denied: Permission denied"));
  EXPECT_TRUE(present(root / "d0" / "0"));
}

}  // namespace
}  // namespace velmar::remote
