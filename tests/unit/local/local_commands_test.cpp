/*
 * Checks the local file commands against a real folder made for each test, with real links, FIFOs,
 * permissions and times. Most tests call a command directly and compare its JSON answer, or its
 * exact error text caught by a helper, and then look at the disk to see what changed and what did
 * not. Some go through the command table instead, running the asynchronous entries on a test
 * application. The last part passes a watch to copies and removals to record their progress and to
 * stop them midway.
 */
#include "local/local_commands.hpp"
#include "local/local_paths.hpp"
#include "test_support.hpp"
#include "transfer/transfer_registry.hpp"

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace velmar::local {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Builds the coded form of an I/O error: a fixed prefix, the operation's code, byte 0x1f, then the
// path and the system's text. Failures that have a sentence of their own are compared in full
// where they occur.
std::string coded(const std::string& code, const std::string& path, const std::string& io_text) {
  return "VELMAR_ERR:" + code + "\x1f" + path + " : " + io_text;
}

// The system's message followed by its errno in Linux numbering, so these texts hold on that
// platform.
const std::string kNoEntry = "No such file or directory (os error 2)";
const std::string kExists = "File exists (os error 17)";
const std::string kIsDir = "Is a directory (os error 21)";

// Turns the outcome of a call into a string, so that one comparison covers both the throw and its
// text. A call that succeeds gives a marker no error uses. Another exception type is not caught
// and fails the test.
std::string error_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const CommandError& error) {
    return error.what();
  }
  return "<no error>";
}

// A fresh folder per test, removed afterwards.
class LocalTree : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "velmar-local-XXXXXX").string();
    // mkdtemp writes the chosen letters over the X's in place, hence the writable buffer. The root
    // is set only after this succeeded.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    // The overload with an error code keeps a failed cleanup from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // An empty argument gives the root itself with a trailing slash; an absolute one would replace
  // the root, so tests pass relative names.
  std::string at(const std::string& relative) const { return (root_ / relative).string(); }
  // Creates or replaces a file byte for byte. The parent folder must exist already; mkdir below
  // makes it.
  void write(const std::string& relative, const std::string& contents) const {
    std::ofstream(at(relative), std::ios::binary) << contents;
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(at(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Makes the missing parents too, and accepts a folder that is already there.
  void mkdir(const std::string& relative) const { fs::create_directories(at(relative)); }
  // The target comes first and is stored as given. A relative target is therefore resolved from
  // the link's own folder, not from the root of the test.
  void link(const std::string& target, const std::string& relative) const {
    ASSERT_EQ(::symlink(target.c_str(), at(relative).c_str()), 0);
  }
  // Sets access and modification time alike. Without the no-follow flag a link's target would be
  // changed in its place.
  void set_mtime(const std::string& relative, time_t seconds) const {
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, at(relative).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  // Looks at the name itself, so a dangling link counts as present. A plain exists would follow it
  // and answer no.
  bool exists_no_follow(const std::string& relative) const {
    return fs::exists(fs::symlink_status(at(relative)));
  }

  fs::path root_;
};

// ---- path test ----------------------------------------------------------

struct PathCase {
  const char* path;
  bool refused;
};

class LocalPathTest : public ::testing::TestWithParam<PathCase> {};

// A refusal concerns a whole component equal to two dots, wherever it stands. Dots inside a longer
// name, as in a..b or ..., pass, and so does the empty path.
TEST_P(LocalPathTest, RefusesExactlyDotDotComponents) {
  const std::string path = GetParam().path;
  const std::string expected = GetParam().refused ? "Chemin refusé (composant « .. ») : " + path : "<no error>";
  EXPECT_EQ(error_of([&] { check_local_path(path); }), expected) << path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LocalPathTest,
    ::testing::Values(PathCase{"..", true}, PathCase{"../etc", true}, PathCase{"/home/..", true},
                      PathCase{"/home/../etc", true}, PathCase{"a/../", true}, PathCase{"a//../b", true},
                      PathCase{"/home/user", false}, PathCase{".", false}, PathCase{"./a", false},
                      PathCase{"...", false}, PathCase{"a..b", false}, PathCase{"..a/b..", false},
                      PathCase{"", false},
                      // Only "/" separates: this is one odd but harmless name.
                      PathCase{"a\\..\\b", false}));

// The second path breaks both rules, so its message shows that the NUL test comes first. The s
// suffix keeps the NUL in the string.
TEST(LocalPathNul, RefusedBeforeAnythingElse) {
  EXPECT_EQ(error_of([] { check_local_path("/tmp/a\0b"s); }), "Chemin refusé (caractère nul).");
  EXPECT_EQ(error_of([] { check_local_path("../a\0"s); }), "Chemin refusé (caractère nul).");
}

TEST_F(LocalTree, EveryCommandTestsItsPaths) {
  // Gives each command the same one-path shape so a single loop can run them all. Rename and copy
  // appear twice, once with the tested path as source and once as target.
  const std::vector<std::function<void(const std::string&)>> one_path = {
      [](const std::string& p) { local_list_dir(p); },       [](const std::string& p) { local_stat(p); },
      [](const std::string& p) { local_read_text(p, 10); },  [](const std::string& p) { local_mkdir(p); },
      [](const std::string& p) { local_read_base64(p); },    [](const std::string& p) { local_create_file(p); },
      [](const std::string& p) { local_remove(p, true); },   [](const std::string& p) { local_remove(p, false); },
      [](const std::string& p) { local_remove_all(p); },     [&](const std::string& p) { local_rename(p, at("x")); },
      [&](const std::string& p) { local_copy(p, at("x")); }, [&](const std::string& p) { local_rename(at("x"), p); },
      [&](const std::string& p) { local_copy(at("x"), p); },
  };
  write("x", "kept");
  // If the dots were merely simplified away, this path would lead to the existing file x instead
  // of being refused.
  const std::string climbing = at("sub/../x");
  // A C call given this string would stop at the NUL and act on x, which is why such a path must
  // be refused beforehand.
  const std::string with_nul = at("x") + "\0y"s;
  for (std::size_t i = 0; i < one_path.size(); ++i) {
    EXPECT_EQ(error_of([&] { one_path[i](climbing); }), "Chemin refusé (composant « .. ») : " + climbing) << i;
    EXPECT_EQ(error_of([&] { one_path[i](with_nul); }), "Chemin refusé (caractère nul).") << i;
  }
  // `from` is tested before `to`.
  EXPECT_EQ(error_of([] { local_rename("a/..", "b/.."); }), "Chemin refusé (composant « .. ») : a/..");
  EXPECT_EQ(error_of([] { local_copy("a/..", "b/.."); }), "Chemin refusé (composant « .. ») : a/..");
  // None of the refused calls, removals and renames among them, had touched the file.
  EXPECT_EQ(read("x"), "kept");
}

// ---- home ----------------------------------------------------------------

// Points HOME and XDG_CONFIG_HOME at a folder for one test.
class ScopedEnv {
 public:
  // The old value is copied into a string because the pointer from getenv may no longer hold once
  // the variable is set again.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  // A variable that was absent is unset again rather than left empty, since the two are different
  // states for whoever reads it.
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  // A copy would restore the variable a second time, possibly after another object had changed it.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // The pointer is kept, not the text, so the name must outlive the object; the callers here pass
  // literals.
  const char* name_;
  // Empty when the variable did not exist before, which is what the destructor decides on.
  std::optional<std::string> old_;
};

TEST_F(LocalTree, HomeDirIsHome) {
  ScopedEnv home("HOME", root_.string());
  EXPECT_EQ(local_home_dir(), root_.string());
}

// ---- export --------------------------------------------------------------

class ExportConfig : public LocalTree {
 protected:
  // The base class must run first: it creates the root that both variables point into. The config
  // folder itself is not made here, so without further setup there is no user folder file to read.
  void SetUp() override {
    LocalTree::SetUp();
    home_.emplace("HOME", root_.string());
    config_.emplace("XDG_CONFIG_HOME", at("config"));
  }
  // The variables go back in the reverse order of their setting, and before the folder they name
  // is removed.
  void TearDown() override {
    config_.reset();
    home_.reset();
    LocalTree::TearDown();
  }
  // Optional, because their values depend on a root that is known only once SetUp runs.
  std::optional<ScopedEnv> home_, config_;
};

struct ExportCase {
  const char* name;
  bool accepted;
};

class ExportNames : public ExportConfig, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ExportNames, FollowsTheNameRule) {
  const std::string name = GetParam().name;
  if (GetParam().accepted) {
    // The answer is the full path of the written file. With no configured folder, that is
    // Downloads under HOME.
    EXPECT_EQ(local_export_config(name, "{}"), at("Downloads/" + name));
    EXPECT_EQ(read("Downloads/" + name), "{}");
  } else {
    EXPECT_EQ(error_of([&] { local_export_config(name, "{}"); }), "Nom de fichier invalide");
  }
}

// The ending must be .json in lower case, and the name may hold no slash, backslash or control
// character. Accents and a bare .json are accepted.
INSTANTIATE_TEST_SUITE_P(Names, ExportNames,
                         ::testing::Values(ExportCase{"velmar.json", true}, ExportCase{".json", true},
                                           ExportCase{"mes réglages.json", true}, ExportCase{"x.JSON", false},
                                           ExportCase{"a/b.json", false}, ExportCase{"a\\b.json", false},
                                           ExportCase{"velmar.txt", false}, ExportCase{"json", false},
                                           ExportCase{"", false}, ExportCase{"a\tb.json", false}));

TEST_F(ExportConfig, CreatesDownloadsAndReplacesAnExistingFileWholly) {
  // The first contents are longer than the second on purpose: writing over them without truncating
  // would leave a tail behind.
  const std::string target = local_export_config("config.json", "first, longer contents");
  EXPECT_EQ(target, at("Downloads/config.json"));
  EXPECT_EQ(local_export_config("config.json", "été"), target);
  EXPECT_EQ(read("Downloads/config.json"), "été");
  // Only the file itself is left: no temporary beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(at("Downloads")), fs::directory_iterator()), 1);
}

TEST_F(ExportConfig, UsesTheUserDownloadFolder) {
  mkdir("config");
  // The desktop's own file of user folders takes precedence over Downloads, and $HOME inside its
  // value is expanded.
  write("config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
  EXPECT_EQ(local_export_config("a.json", "1"), at("Téléchargements/a.json"));
  EXPECT_EQ(read("Téléchargements/a.json"), "1");
}

TEST_F(ExportConfig, WriteFailureGivesTheIoTextAlone) {
  mkdir("Downloads/taken.json");  // a folder where the file should go
  // The message here is the system's text alone, without the code or path of the other commands.
  EXPECT_EQ(error_of([] { local_export_config("taken.json", "{}"); }), kIsDir);
  // The one entry is the folder that was in the way, so the failed write left no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(at("Downloads")), fs::directory_iterator()), 1);
}

// ---- listing and stat ----------------------------------------------------

TEST_F(LocalTree, ListsFoldersFirstByBytesWithLinksAsFiles) {
  write("a", "1");
  write("B", "22");
  write("ab", "333");
  // A name with a control character is left out of the listing, so it is missing from the expected
  // names.
  write("a\tb", "dropped: control character");
  // Byte 0xE9 alone is not valid UTF-8. It is shown as U+E0E9, that is U+E000 plus the byte, which
  // UTF-8 writes as EE 83 A9.
  write("caf\xE9", "shown through the raw-byte mapping");
  mkdir("z");
  mkdir("Y");
  // A link to a folder is listed among the files with is_dir false, and so is one that leads
  // nowhere.
  link("z", "link-to-folder");
  link("missing", "dangling");
  set_mtime("a", 1700000000);
  // One day before 1970; the listing leaves mtime out for such a file.
  set_mtime("B", -86400);

  const Json list = local_list_dir(root_.string());
  std::vector<std::string> names;
  for (const auto& entry : list) names.push_back(entry["name"]);
  // Folders come first, then the rest. Within each group the order is by bytes, so capital letters
  // precede small ones: Y before z, B before a.
  EXPECT_EQ(names, (std::vector<std::string>{"Y", "z", "B", "a", "ab", "caf\xEE\x83\xA9", "dangling",
                                             "link-to-folder"}));
  for (const auto& entry : list) {
    // Permissions and ownership are not part of a local listing, so the keys are absent, not null.
    EXPECT_FALSE(entry.contains("mode"));
    EXPECT_FALSE(entry.contains("owner"));
    EXPECT_FALSE(entry.contains("group"));
    EXPECT_EQ(entry["is_dir"], entry["name"] == "Y" || entry["name"] == "z") << entry.dump();
  }
  // Positions follow the order checked above: 2 is B, 3 is a, 4 is ab.
  EXPECT_EQ(list[2]["size"], 2);
  EXPECT_FALSE(list[2].contains("mtime"));  // before 1970
  EXPECT_EQ(list[3]["mtime"], 1700000000);
  EXPECT_EQ(list[4]["size"], 3);
}

TEST_F(LocalTree, LongListingsAreSortedToo) {
  // Written from f30 down to f1, so the order of creation is not the expected order. By bytes f10
  // comes before f2.
  for (int i = 30; i > 0; --i) write("f" + std::to_string(i), "");
  mkdir("zz");
  const Json list = local_list_dir(root_.string());
  ASSERT_EQ(list.size(), 31u);
  EXPECT_EQ(list[0]["name"], "zz");
  // Element 0 is the folder, which sorts ahead of the files by kind. Comparison starts with the
  // pair 1 and 2, both files.
  for (std::size_t i = 2; i < list.size(); ++i)
    EXPECT_LT(list[i - 1]["name"].get<std::string>(), list[i]["name"].get<std::string>());
}

TEST_F(LocalTree, ListingFailures) {
  EXPECT_EQ(error_of([&] { local_list_dir(at("missing")); }), coded("read_dir", at("missing"), kNoEntry));
  write("file", "");
  EXPECT_EQ(error_of([&] { local_list_dir(at("file")); }),
            coded("read_dir", at("file"), "Not a directory (os error 20)"));
  // An empty relative name lists the root through a trailing slash. The file's time depends on the
  // clock, so it is taken from local_stat, which must agree with the listing.
  EXPECT_EQ(local_list_dir(at("")), Json::array({Json{{"name", "file"}, {"is_dir", false}, {"size", 0},
                                                       {"mtime", local_stat(at("file"))["mtime"]}}}));
}

// A Latin-1 name beside the UTF-8 name it used to be shown as: each command,
// given the name as listed, acts on that file and no other.
TEST_F(LocalTree, NamesThatAreNotUtf8TravelBackToTheirOwnFile) {
  write("caf\xE9", "latin-1");
  write("caf\xEF\xBF\xBD", "replacement mark");
  // This name already holds a character that the raw-byte mapping uses. Shown as it is, it could
  // be taken for a mapped byte, so it does not appear in the listing.
  write("own-\xEE\x80\x80", "holds U+E000 itself: left out");
  const Json list = local_list_dir(root_.string());
  std::vector<std::string> names;
  for (const auto& entry : list) names.push_back(entry["name"]);
  // The listed form of the Latin-1 name. The file with the real replacement mark keeps its own
  // bytes, so the two stay distinct.
  const std::string latin = "caf\xEE\x83\xA9";
  ASSERT_EQ(names, (std::vector<std::string>{latin, "caf\xEF\xBF\xBD"}));

  test::TestApp app;
  app::CommandContext context = app.context();
  // Runs a command by name through the table. A synchronous entry answers directly; an
  // asynchronous one runs on the application's executor, and get waits for its answer or rethrows
  // its error.
  auto call = [&](const char* name, Json args) {
    const app::CommandEntry* entry = app::find_command(name);
    app::CommandArgs bound(name, std::move(args));
    if (entry->is_sync()) return entry->sync(bound, context);
    return asio::co_spawn(app.runtime.executor(), entry->async(std::move(bound), context), asio::use_future).get();
  };
  // The path as a page would send it back, built from the listed name and not from the bytes on
  // disk.
  const std::string shown = root_.string() + "/" + latin;
  EXPECT_EQ(call("local_read_text", {{"path", shown}, {"maxBytes", 100}}), "latin-1");
  EXPECT_EQ(call("local_stat", {{"path", shown}})["size"], 7);
  call("local_copy", {{"from", shown}, {"to", shown + "-copy"}});
  // Reading by raw bytes proves that the new file carries byte E9 itself, not the three bytes of
  // the shown form.
  EXPECT_EQ(read("caf\xE9-copy"), "latin-1");
  call("local_rename", {{"from", shown + "-copy"}, {"to", shown + "-moved"}});
  EXPECT_EQ(read("caf\xE9-moved"), "latin-1");
  call("local_copy", {{"from", shown}, {"to", shown + "-again"}});
  // The target exists from the rename before, so this goes through the overwriting way and must
  // map both names there too.
  call("local_rename", {{"from", shown + "-again"}, {"to", shown + "-moved"}, {"overwrite", true}});
  EXPECT_FALSE(exists_no_follow("caf\xE9-again"));
  call("local_remove", {{"path", shown + "-moved"}, {"isDir", false}});
  call("local_remove", {{"path", shown}, {"isDir", false}});
  EXPECT_FALSE(exists_no_follow("caf\xE9"));
  EXPECT_FALSE(exists_no_follow("caf\xE9-moved"));
  // The neighbour was neither read, moved nor removed while its lookalike was.
  EXPECT_EQ(read("caf\xEF\xBF\xBD"), "replacement mark");
}

TEST_F(LocalTree, StatFollowsLinksAndAnswersMissingPaths) {
  write("file", "12345");
  set_mtime("file", 1600000000);
  mkdir("folder");
  link("folder", "link");
  link("nowhere", "dangling");
  write("old", "");
  // One second before 1970. Unlike the listing, which leaves the key out, stat answers 0.
  set_mtime("old", -1);

  // A missing path is an answer, not an error. A dangling link gives the same one, because stat
  // follows links.
  const Json missing = {{"exists", false}, {"isDir", false}, {"size", 0}, {"mtime", 0}};
  EXPECT_EQ(local_stat(at("missing")), missing);
  EXPECT_EQ(local_stat(at("dangling")), missing);
  EXPECT_EQ(local_stat(at("file")), (Json{{"exists", true}, {"isDir", false}, {"size", 5}, {"mtime", 1600000000}}));
  EXPECT_EQ(local_stat(at("link"))["isDir"], true);
  EXPECT_EQ(local_stat(at("old"))["mtime"], 0);

  // Under a file is nowhere; a path that cannot be examined is not "missing", it fails.
  EXPECT_EQ(local_stat(at("file") + "/inside"), missing);
  // A link to itself can be followed without end, so the system gives up with an error. That
  // differs from absence and is thrown.
  link("loop", "loop");
  EXPECT_EQ(error_of([&] { local_stat(at("loop")); }),
            "Examen de " + at("loop") + " impossible : Too many levels of symbolic links (os error 40)");
}

// ---- read ----------------------------------------------------------------

TEST_F(LocalTree, ReadTextLimits) {
  write("small", "caf\xE9\r\n");
  // The lone byte E9 comes back as its mapped character, and the line ending is left as it is.
  EXPECT_EQ(local_read_text(at("small"), 100), "caf\xEE\x83\xA9\r\n");
  // The limit counts bytes of the file: three of them stop just before E9.
  EXPECT_EQ(local_read_text(at("small"), 3), "caf");
  EXPECT_EQ(local_read_text(at("small"), 0), "");
  // Even with a limit of 0 the file is opened, so a missing one still fails.
  EXPECT_EQ(error_of([&] { local_read_text(at("missing"), 0); }),
            "Ouverture de " + at("missing") + " impossible : " + kNoEntry);

  const std::size_t cap = 4 * 1024 * 1024;
  std::string big(cap + 1000, 'x');
  // The mark sits on the last byte inside the cap of 4 MiB, with 1000 more bytes after it. Finding
  // it at the end shows that the cut falls exactly at the cap although the caller allowed ten
  // times as much.
  big[cap - 1] = 'y';
  write("big", big);
  const Json text = local_read_text(at("big"), 10 * cap);
  ASSERT_EQ(text.get<std::string>().size(), cap);
  EXPECT_EQ(text.get<std::string>().back(), 'y');
}

TEST_F(LocalTree, ReadTextOfFileLongerThanItsReportedSize) {
  // Kernel files report size 0 yet hold text.
  const std::string status = local_read_text("/proc/self/status", 1 << 20);
  // A read that trusted the reported size would stop at 0 bytes and give an empty text.
  EXPECT_NE(status.find("Name:"), std::string::npos);
}

TEST_F(LocalTree, ReadTextRefusesFoldersAndOtherKinds) {
  mkdir("folder");
  // A folder gets the system's own message, while a device is refused by a sentence about its
  // kind.
  EXPECT_EQ(error_of([&] { local_read_text(at("folder"), 10); }),
            "Ouverture de " + at("folder") + " impossible : " + kIsDir);
  EXPECT_EQ(error_of([] { local_read_text("/dev/null", 10); }),
            "Ouverture de /dev/null impossible : ce n'est pas un fichier ordinaire");
}

// A FIFO without a writer would block a plain open for ever: the call must
// come back at once with the error. Should it block, a guard opens the FIFO's
// other end after a while so that the test fails instead of hanging.
TEST_F(LocalTree, ReadTextRefusesFifoWithoutBlocking) {
  const std::string fifo = at("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::mutex mutex;
  std::condition_variable finished;
  // Read and written under the mutex, since two threads share it.
  bool done = false;
  std::atomic<bool> guard_fired{false};
  std::thread guard([&] {
    std::unique_lock lock(mutex);
    // Waiting with the predicate covers both orders: if the read ends before the guard starts to
    // wait, done is already true and it returns at once.
    if (!finished.wait_for(lock, std::chrono::seconds(20), [&] { return done; })) {
      guard_fired = true;
      // On Linux, opening a FIFO for reading and writing succeeds without a peer, and it releases
      // a reader blocked in its own open.
      const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
  });
  const std::string error = error_of([&] { local_read_text(fifo, 10); });
  {
    std::lock_guard lock(mutex);
    // Set under the lock and before the notification, so the guard cannot miss it between its
    // check and its wait.
    done = true;
  }
  finished.notify_one();
  // The thread refers to local variables and must end before they go. After the join the flag has
  // its final value.
  guard.join();
  EXPECT_FALSE(guard_fired);
  EXPECT_EQ(error, "Ouverture de " + fifo + " impossible : ce n'est pas un fichier ordinaire");
}

// A picture read whole as base64: up to the cap exactly, never a folder, a
// device or a FIFO, and never cut short (a larger file is refused).
TEST_F(LocalTree, ReadBase64TakesWholeFilesUpToTwentyMebibytes) {
  write("tiny", "\x89PNG\r\n\x1a\n\xff");
  // Nine bytes make twelve characters without padding. The last three, 1A 0A FF, become Ggr/,
  // which shows the standard alphabet with its slash.
  EXPECT_EQ(local_read_base64(at("tiny")), "iVBORw0KGgr/");
  write("empty", "");
  EXPECT_EQ(local_read_base64(at("empty")), "");
  write("two", "ab");
  // Two bytes fill three characters and take one padding sign.
  EXPECT_EQ(local_read_base64(at("two")), "YWI=");

  // 20 * 1024 * 1024, spelled out so that a change of the cap is noticed here and in the message
  // further down.
  ASSERT_EQ(kPictureReadCap, 20971520u);
  std::string at_cap(kPictureReadCap, '\0');
  // The cap leaves a remainder of 2 when divided by 3, so the last group is 00 FF, encoded as
  // AP8=. Losing or changing the final byte would alter that ending.
  at_cap.back() = '\xff';
  write("at-cap", at_cap);
  const std::string encoded = local_read_base64(at("at-cap"));
  EXPECT_EQ(encoded.size(), (kPictureReadCap + 2) / 3 * 4);
  EXPECT_EQ(encoded.substr(encoded.size() - 4), "AP8=");

  // A single byte above the cap is refused, rather than answered with a picture cut short.
  write("over", at_cap + "x");
  EXPECT_EQ(error_of([&] { local_read_base64(at("over")); }), "Le fichier " + at("over") + " dépasse 20 Mio.");

  mkdir("folder");
  const std::string fifo = at("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(error_of([&] { local_read_base64(at("folder")); }),
            "Ouverture de " + at("folder") + " impossible : " + kIsDir);
  // This device reports no end of data, so the kind of file must be tested before any reading by
  // size.
  EXPECT_EQ(error_of([] { local_read_base64("/dev/zero"); }),
            "Ouverture de /dev/zero impossible : ce n'est pas un fichier ordinaire");
  EXPECT_EQ(error_of([&] { local_read_base64(fifo); }),
            "Ouverture de " + fifo + " impossible : ce n'est pas un fichier ordinaire");
  EXPECT_EQ(error_of([&] { local_read_base64(at("missing")); }),
            "Ouverture de " + at("missing") + " impossible : " + kNoEntry);
}

// The command runs off the main thread and answers through the table like the others.
TEST_F(LocalTree, ReadBase64CommandAnswersThroughTheTable) {
  write("pic", "GIF89a");
  test::TestApp app;
  app::CommandContext context = app.context();
  const app::CommandEntry* entry = app::find_command("local_read_base64");
  ASSERT_NE(entry, nullptr);
  // A read of up to 20 MiB would hold up the main thread if the entry were synchronous.
  ASSERT_FALSE(entry->is_sync());
  auto call = [&](Json args) {
    app::CommandArgs bound("local_read_base64", std::move(args));
    return asio::co_spawn(app.runtime.executor(), entry->async(std::move(bound), context), asio::use_future).get();
  };
  EXPECT_EQ(call({{"path", at("pic")}}), "R0lGODlh");
  const auto missing = [&] { call({{"path", at("nope")}}); };
  // The error thrown inside the coroutine crosses the future unchanged, with the same text as a
  // direct call.
  EXPECT_EQ(error_of(missing), "Ouverture de " + at("nope") + " impossible : " + kNoEntry);
}

// ---- create and remove ---------------------------------------------------

TEST_F(LocalTree, MkdirAndCreateFile) {
  // Commands with nothing to tell answer JSON null, which compares equal to nullptr.
  EXPECT_EQ(local_mkdir(at("new")), nullptr);
  EXPECT_TRUE(fs::is_directory(at("new")));
  EXPECT_EQ(error_of([&] { local_mkdir(at("new")); }), coded("mkdir", at("new"), kExists));
  // Missing parents are not created: the parent folder has to exist.
  EXPECT_EQ(error_of([&] { local_mkdir(at("no/parent")); }), coded("mkdir", at("no/parent"), kNoEntry));

  EXPECT_EQ(local_create_file(at("new/empty")), nullptr);
  EXPECT_EQ(fs::file_size(at("new/empty")), 0u);
  write("kept", "precious");
  // Creating a file reports its failures under the code mkdir, the same as creating a folder. The
  // next check shows that the existing file was not emptied.
  EXPECT_EQ(error_of([&] { local_create_file(at("kept")); }), coded("mkdir", at("kept"), kExists));
  EXPECT_EQ(read("kept"), "precious");
  EXPECT_EQ(error_of([&] { local_create_file(at("no/file")); }), coded("mkdir", at("no/file"), kNoEntry));
}

TEST_F(LocalTree, CreateFileNeverWritesThroughALink) {
  // The link leads to a name that does not exist. An ordinary creating open would follow it and
  // make that file; here the link itself counts as existing.
  link(at("target"), "dangling");
  EXPECT_EQ(error_of([&] { local_create_file(at("dangling")); }), coded("mkdir", at("dangling"), kExists));
  EXPECT_FALSE(exists_no_follow("target"));
}

TEST_F(LocalTree, Remove) {
  mkdir("full");
  write("full/file", "x");
  // With isDir true, a folder that still has contents is left whole and gets a sentence in place
  // of a coded error.
  EXPECT_EQ(error_of([&] { local_remove(at("full"), true); }),
            "Suppression de " + at("full") + " impossible (dossier non vide ?) : Directory not empty (os error 39)");
  EXPECT_EQ(read("full/file"), "x");
  // The flag must match what is on disk: a folder is not removed by the call meant for files.
  EXPECT_EQ(error_of([&] { local_remove(at("full"), false); }), coded("remove", at("full"), kIsDir));

  EXPECT_EQ(local_remove(at("full/file"), false), nullptr);
  EXPECT_EQ(local_remove(at("full"), true), nullptr);
  EXPECT_FALSE(exists_no_follow("full"));
  EXPECT_EQ(error_of([&] { local_remove(at("gone"), false); }), coded("remove", at("gone"), kNoEntry));
}

TEST_F(LocalTree, RemoveAllRemovesLinksNotWhatTheyPointTo) {
  mkdir("outside/deep");
  write("outside/deep/keep", "safe");
  mkdir("tree/a/b");
  write("tree/a/b/file", "x");
  // Both links lead out of the tree. Following either one would destroy the file that is read back
  // at the end.
  link(at("outside"), "tree/a/to-outside");
  link(at("outside/deep/keep"), "tree/file-link");
  link(at("outside"), "top-link");

  EXPECT_EQ(local_remove_all(at("tree")), nullptr);
  EXPECT_FALSE(exists_no_follow("tree"));
  // With a trailing slash the link itself goes, not the folder behind it.
  EXPECT_EQ(local_remove_all(at("top-link") + "/"), nullptr);
  EXPECT_FALSE(exists_no_follow("top-link"));
  EXPECT_EQ(read("outside/deep/keep"), "safe");

  // Unlike stat, a removal treats an absent path as a failure.
  EXPECT_EQ(error_of([&] { local_remove_all(at("tree")); }), coded("remove", at("tree"), kNoEntry));
  // The top of the removal may be a plain file as well as a folder.
  write("single", "");
  EXPECT_EQ(local_remove_all(at("single")), nullptr);
  EXPECT_FALSE(exists_no_follow("single"));
}

TEST_F(LocalTree, Rename) {
  write("a", "new");
  EXPECT_EQ(local_rename(at("a"), at("c")), nullptr);
  EXPECT_EQ(read("c"), "new");
  EXPECT_FALSE(exists_no_follow("a"));
  // The error names the source, which is the path that was missing.
  EXPECT_EQ(error_of([&] { local_rename(at("a"), at("d")); }), coded("rename", at("a"), kNoEntry));
}

TEST_F(LocalTree, RenameRefusesAnExistingTargetUnlessTold) {
  write("a", "new");
  write("file", "old");
  mkdir("empty");
  link(at("nowhere"), "dangling");
  // A bare rename call would replace the file and the dangling link without asking, so the target
  // is tested first. The test looks at the name itself, or the dangling link would seem absent.
  for (const std::string target : {"file", "empty", "dangling"}) {
    EXPECT_EQ(error_of([&] { local_rename(at("a"), at(target)); }), "« " + at(target) + " » existe déjà") << target;
  }
  EXPECT_EQ(read("a"), "new");
  EXPECT_EQ(read("file"), "old");
  EXPECT_TRUE(fs::is_directory(at("empty")));
  mkdir("folder");
  // The system lets a folder take the place of an empty one, so this pair needs the same refusal.
  EXPECT_EQ(error_of([&] { local_rename(at("folder"), at("empty")); }), "« " + at("empty") + " » existe déjà");
  EXPECT_TRUE(fs::is_directory(at("folder")));

  // The third argument lifts the refusal, and the old contents are replaced by those of the
  // source.
  EXPECT_EQ(local_rename(at("a"), at("file"), true), nullptr);
  EXPECT_EQ(read("file"), "new");
  EXPECT_FALSE(exists_no_follow("a"));
}

// ---- copy ----------------------------------------------------------------

TEST_F(LocalTree, CopyRefusesAnExistingTarget) {
  write("src", "data");
  write("file", "kept");
  mkdir("folder");
  link(at("nowhere"), "dangling");
  // Three kinds of occupied name: a file, a folder and a link without a target. The copy
  // overwrites or merges into none of them.
  for (const std::string target : {"file", "folder", "dangling"}) {
    EXPECT_EQ(error_of([&] { local_copy(at("src"), at(target)); }), at(target) + " existe déjà.") << target;
  }
  EXPECT_EQ(read("file"), "kept");
  // Writing through the dangling link would have created this file.
  EXPECT_FALSE(exists_no_follow("nowhere"));
}

TEST_F(LocalTree, CopyRefusesAFolderIntoItself) {
  // Without the refusal, the copy would meet its own output while walking the source and keep
  // going deeper.
  mkdir("src/inner");
  write("src/inner/f", "x");
  link(at("src"), "alias");
  const std::string refused = "Un dossier ne peut pas être copié dans lui-même.";
  // The same folder is spelled through a dot, a trailing slash and a link, so comparing the text
  // of the paths is not enough to recognise it.
  for (const std::string target : {"src/copy", "src/inner/copy", "src/./inner/copy/", "alias/copy",
                                   "alias/inner/copy"}) {
    EXPECT_EQ(error_of([&] { local_copy(at("src"), at(target)); }), refused) << target;
  }
  // Source reached through the link, target through the real path.
  EXPECT_EQ(error_of([&] { local_copy(at("alias"), at("src/copy")); }), refused);
  // The two entries are inner and inner/f; no refused call left a folder behind.
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(at("src")), fs::recursive_directory_iterator()), 2);
}

TEST_F(LocalTree, CopyTreeKeepsLinksAndPermissions) {
  mkdir("src/sub");
  write("src/sub/script.sh", "#!/bin/sh\n");
  write("src/top", std::string(300000, 'z'));
  // The relative text must arrive unchanged, so that the copied link points inside the copy and
  // not back at the source.
  link("sub/script.sh", "src/relative-link");
  // The next line creates the folder this link names, so at the time of the copy it leads
  // somewhere. It must still arrive as a link and not as the folder's contents.
  link(at("outside"), "src/dangling-link");
  mkdir("outside");
  write("outside/secret", "never copied");
  link(at("outside"), "src/sub/folder-link");
  // Modes are set last, and they differ from what new files and folders usually get, so the checks
  // below would notice default permissions.
  fs::permissions(at("src/sub/script.sh"), fs::perms(0750));
  fs::permissions(at("src/sub"), fs::perms(0710));

  EXPECT_EQ(local_copy(at("src"), at("dst")), nullptr);
  EXPECT_EQ(read("dst/top"), std::string(300000, 'z'));
  EXPECT_EQ(read("dst/sub/script.sh"), "#!/bin/sh\n");
  EXPECT_EQ(fs::read_symlink(at("dst/relative-link")), "sub/script.sh");
  EXPECT_EQ(fs::read_symlink(at("dst/dangling-link")), at("outside"));
  EXPECT_TRUE(fs::is_symlink(at("dst/sub/folder-link")));
  EXPECT_EQ(fs::status(at("dst/sub/script.sh")).permissions(), fs::perms(0750));
  EXPECT_EQ(fs::status(at("dst/sub")).permissions(), fs::perms(0710));
}

// The source named by the caller is followed to its target, be it a file or a folder. Links met
// further down are copied as links.
TEST_F(LocalTree, CopyFollowsTheChosenLinkOnly) {
  mkdir("src/sub");
  write("src/sub/data", "payload");
  link("sub/data", "src/file-link");
  link("sub", "src/folder-link");
  link("data", "src/sub/inner-link");
  mkdir("elsewhere");
  EXPECT_EQ(local_copy(at("src/file-link"), at("elsewhere/file")), nullptr);
  EXPECT_FALSE(fs::is_symlink(at("elsewhere/file")));
  EXPECT_EQ(read("elsewhere/file"), "payload");
  EXPECT_EQ(local_copy(at("src/folder-link"), at("elsewhere/folder")), nullptr);
  EXPECT_FALSE(fs::is_symlink(at("elsewhere/folder")));
  EXPECT_EQ(read("elsewhere/folder/data"), "payload");
  // Inside the copied tree a link stays a link.
  EXPECT_EQ(fs::read_symlink(at("elsewhere/folder/inner-link")), "data");
}

TEST_F(LocalTree, CopySingleFileAndFailures) {
  write("one", "1");
  // An unusual mode, open to others but not to the group, which ordinary file creation would not
  // produce.
  fs::permissions(at("one"), fs::perms(0604));
  EXPECT_EQ(local_copy(at("one"), at("two")), nullptr);
  EXPECT_EQ(read("two"), "1");
  EXPECT_EQ(fs::status(at("two")).permissions(), fs::perms(0604));

  EXPECT_EQ(error_of([&] { local_copy(at("missing"), at("three")); }), coded("copy", at("missing"), kNoEntry));
  // The missing folder is on the target's side, yet the error names the source: a copy reports its
  // failures under that path.
  EXPECT_EQ(error_of([&] { local_copy(at("one"), at("no/parent")); }), coded("copy", at("one"), kNoEntry));

  // A FIFO inside the tree is refused at once rather than waited on.
  mkdir("with-pipe");
  ASSERT_EQ(::mkfifo(at("with-pipe/pipe").c_str(), 0600), 0);
  EXPECT_EQ(error_of([&] { local_copy(at("with-pipe"), at("pipe-copy")); }),
            coded("copy", at("with-pipe"), "ce n'est pas un fichier ordinaire"));
  // Refusal left no pipe in the copy. Opening one to read it would wait for a writer.
  EXPECT_FALSE(exists_no_follow("pipe-copy/pipe"));
}

// ---- copy over an existing file ----------------------------------------------

// Every name in the folder, so that a spare copy left behind shows.
std::set<std::string> names_in(const fs::path& folder) {
  // A set, because the order of a directory iteration is not specified.
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.insert(item.path().filename().string());
  return names;
}

TEST_F(LocalTree, OverwriteReplacesAFileOrALinkItselfInOneStep) {
  mkdir("to");
  write("new", "incoming");
  // The mode of the new file must win over that of the replaced one; it is checked below.
  fs::permissions(at("new"), fs::perms(0640));
  write("to/file", "old contents, longer than the new ones");
  write("elsewhere", "never written through");
  // The link's target is a file outside the folder, so a write that followed the link would show
  // in its contents.
  link(at("elsewhere"), "to/link");
  // A reader holding the old file keeps reading the old contents: it was replaced, not rewritten.
  std::ifstream reader(at("to/file"), std::ios::binary);

  EXPECT_EQ(local_copy(at("new"), at("to/file"), true), nullptr);
  EXPECT_EQ(local_copy(at("new"), at("to/link"), true), nullptr);
  EXPECT_EQ(read("to/file"), "incoming");
  EXPECT_EQ(fs::status(at("to/file")).permissions(), fs::perms(0640));
  EXPECT_FALSE(fs::is_symlink(at("to/link")));
  EXPECT_EQ(read("to/link"), "incoming");
  EXPECT_EQ(read("elsewhere"), "never written through");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), "old contents, longer than the new ones");
  // A replacement goes through a spare copy beside the target; after success none may remain.
  EXPECT_EQ(names_in(at("to")), (std::set<std::string>{"file", "link"}));
  // Where nothing is there yet, it is a plain copy.
  EXPECT_EQ(local_copy(at("new"), at("to/fresh"), true), nullptr);
  EXPECT_EQ(read("to/fresh"), "incoming");
}

TEST_F(LocalTree, OverwriteThatFailsLeavesTheTargetAndNoSpareCopy) {
  mkdir("to");
  write("to/file", "kept");
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
  // The source fails before anything is put in place, so the old target keeps its contents. The
  // error still names the source.
  EXPECT_EQ(error_of([&] { local_copy(at("missing"), at("to/file"), true); }), coded("copy", at("missing"), kNoEntry));
  EXPECT_EQ(error_of([&] { local_copy(at("pipe"), at("to/file"), true); }),
            coded("copy", at("pipe"), "ce n'est pas un fichier ordinaire"));
  EXPECT_EQ(read("to/file"), "kept");
  EXPECT_EQ(names_in(at("to")), std::set<std::string>{"file"});
}

TEST_F(LocalTree, OverwriteNeverReplacesAFolderNorTheSourceItself) {
  mkdir("folder/inside");
  write("file", "f");
  mkdir("source-folder");
  link(at("file"), "alias");
  const std::string folder_refused = "Un dossier ne peut pas être remplacé : ";
  // Neither side may be a folder when overwriting. The message names the target in both cases,
  // even in the next one, where the source is the folder.
  EXPECT_EQ(error_of([&] { local_copy(at("file"), at("folder"), true); }), folder_refused + at("folder"));
  EXPECT_EQ(error_of([&] { local_copy(at("source-folder"), at("file"), true); }), folder_refused + at("file"));
  // Copying a file over itself is recognised and refused with its own sentence, and the contents
  // stay.
  EXPECT_EQ(error_of([&] { local_copy(at("file"), at("file"), true); }),
            "La source et la destination sont identiques.");
  EXPECT_TRUE(fs::is_directory(at("folder/inside")));
  EXPECT_EQ(read("file"), "f");
  // The link is a name of its own: replacing it with a copy of its target is allowed, and leaves the target alone.
  EXPECT_EQ(local_copy(at("file"), at("alias"), true), nullptr);
  // The link is gone and a regular file stands under its name.
  EXPECT_FALSE(fs::is_symlink(at("alias")));
  EXPECT_EQ(read("file"), "f");
}

TEST_F(LocalTree, CopyCommandReplacesOnlyWhenAskedTo) {
  test::TestApp app;
  app::CommandContext context = app.context();
  const app::CommandEntry* copy = app::find_command("local_copy");
  ASSERT_NE(copy, nullptr);
  // A long copy runs on the pool for blocking jobs, off the main thread.
  ASSERT_FALSE(copy->is_sync());
  // The task is built and awaited inside error_of, so an error from binding the arguments or from
  // the copy itself both end up in the compared text.
  auto call = [&](Json args) {
    return error_of([&] {
      auto task = copy->async(app::CommandArgs("local_copy", std::move(args)), context);
      asio::co_spawn(app.runtime.executor(), std::move(task), asio::use_future).get();
    });
  };
  write("a", "new");
  write("b", "old");
  const std::string refused = at("b") + " existe déjà.";
  // An absent, false or null overwrite means the same: refuse. Replacement needs an explicit true.
  EXPECT_EQ(call({{"from", at("a")}, {"to", at("b")}}), refused);
  EXPECT_EQ(call({{"from", at("a")}, {"to", at("b")}, {"overwrite", false}}), refused);
  EXPECT_EQ(call({{"from", at("a")}, {"to", at("b")}, {"overwrite", nullptr}}), refused);
  EXPECT_EQ(read("b"), "old");
  EXPECT_EQ(call({{"from", at("a")}, {"to", at("b")}, {"overwrite", true}}), "<no error>");
  EXPECT_EQ(read("b"), "new");
}

}  // namespace
}  // namespace velmar::local

// ---- progress and stop of long copies and removals ------------------------------------------------------------------

namespace velmar::local {
namespace {

// Records every report; asks to stop once `stop_when` says so.
struct Watched {
  std::vector<LocalProgress> seen;
  // Left empty, it means that the run is not stopped.
  std::function<bool(const LocalProgress&)> stop_when;
  // Both callbacks hold the address of this object, so it must stay in place and outlive the call
  // it watches. The stop is asked for only after a first report, since there is nothing to judge
  // before it.
  LocalWatch watch() {
    LocalWatch w;
    w.progress = [this](const LocalProgress& p) { seen.push_back(p); };
    w.cancelled = [this] { return stop_when && !seen.empty() && stop_when(seen.back()); };
    return w;
  }
};

// Compares all four counters, the two done and the two totals.
bool same(const LocalProgress& a, const LocalProgress& b) {
  return a.entries == b.entries && a.entries_total == b.entries_total && a.bytes == b.bytes &&
         a.bytes_total == b.bytes_total;
}

// 17 * 1048576 = 17825792 bytes.
constexpr std::uint64_t kBig = 17u << 20;  // more than two of the copy's steps

class LocalProgressTree : public LocalTree {
 protected:
  // src/{big, small, sub/{empty, link}}: five entries below the top, kBig + 5 bytes.
  void make_source() {
    mkdir("src/sub");
    write("src/big", std::string(kBig, 'b'));
    write("src/small", "small");
    write("src/sub/empty", "");
    // A link counts as an entry but adds no bytes. The five bytes beyond kBig come from the word
    // in src/small.
    link("small", "src/sub/link");
  }
};

TEST_F(LocalProgressTree, CopyCountsFirstThenReportsUpToTheTotals) {
  make_source();
  Watched watched;
  EXPECT_EQ(local_copy(at("src"), at("dst"), false, watched.watch()), nullptr);
  // At least the opening report, one from within the work and the final one; the exact number is
  // left open.
  ASSERT_GE(watched.seen.size(), 3u);
  // The copied folder itself is an entry too, so the total is 6 and not 5. The first report comes
  // with both totals known and nothing done.
  const LocalProgress totals{0, 6, 0, kBig + 5};
  EXPECT_TRUE(same(watched.seen.front(), totals));
  EXPECT_TRUE(same(watched.seen.back(), LocalProgress{6, 6, kBig + 5, kBig + 5}));
  // Counters may stand still between two reports but must not go back.
  for (std::size_t i = 1; i < watched.seen.size(); ++i) {
    EXPECT_GE(watched.seen[i].entries, watched.seen[i - 1].entries);
    EXPECT_GE(watched.seen[i].bytes, watched.seen[i - 1].bytes);
  }
  // Progress came inside the big file too, not only at its end.
  EXPECT_TRUE(std::any_of(watched.seen.begin(), watched.seen.end(),
                          [](const LocalProgress& p) { return p.bytes > 0 && p.bytes < kBig; }));
  EXPECT_EQ(read("dst/big"), read("src/big"));
  EXPECT_EQ(fs::read_symlink(at("dst/sub/link")), "small");
}

TEST_F(LocalProgressTree, StoppedCopyTakesAwayWhatItMadeAndNothingElse) {
  make_source();
  write("kept", "old contents");
  struct Case {
    const char* from;
    const char* to;
    bool overwrite;
  };
  // Three things to undo: a partly made folder, a partly made file, and a spare copy meant to
  // replace an existing file.
  const Case cases[] = {{"src", "folder-copy", false}, {"src/big", "file-copy", false}, {"src/big", "kept", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    Watched watched;
    // Stops at the first report with any bytes written, when something already exists on disk to
    // be taken away.
    watched.stop_when = [](const LocalProgress& p) { return p.bytes > 0; };
    EXPECT_EQ(error_of([&] { local_copy(at(c.from), at(c.to), c.overwrite, watched.watch()); }), "VELMAR_CANCELLED");
  }
  EXPECT_FALSE(exists_no_follow("folder-copy"));
  EXPECT_FALSE(exists_no_follow("file-copy"));
  // An overwriting copy that is stopped leaves the old file in place, because the replacement had
  // not happened yet.
  EXPECT_EQ(read("kept"), "old contents");
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(root_)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"kept", "src"}));  // no spare copy left behind
  EXPECT_EQ(read("src/big").size(), kBig);
}

TEST_F(LocalProgressTree, RemovalReportsEachEntryAndStopsBetweenEntries) {
  make_source();
  Watched watched;
  // Asks to stop as soon as one entry is gone. Which one it is depends on the order of the
  // directory, hence the bounds below instead of an exact count.
  watched.stop_when = [](const LocalProgress& p) { return p.entries >= 1; };
  EXPECT_EQ(error_of([&] { local_remove_all(at("src"), watched.watch()); }), "VELMAR_CANCELLED");
  ASSERT_FALSE(watched.seen.empty());
  // Removal counts the tree beforehand just as the copy does, with the same totals for the same
  // source.
  EXPECT_TRUE(same(watched.seen.front(), LocalProgress{0, 6, 0, kBig + 5}));
  // An emptied folder still goes with its last entry; the stop comes before the next entry.
  const std::uint64_t removed = watched.seen.back().entries;
  EXPECT_GE(removed, 1u);
  EXPECT_LE(removed, 3u);
  EXPECT_TRUE(exists_no_follow("src"));

  // Nothing asks this watch to stop, so the second removal finishes what the first left.
  Watched rest;
  EXPECT_EQ(local_remove_all(at("src"), rest.watch()), nullptr);
  EXPECT_FALSE(exists_no_follow("src"));
  ASSERT_FALSE(rest.seen.empty());
  EXPECT_EQ(rest.seen.back().entries, rest.seen.front().entries_total);
  // The second run counts anew. If the first removed one entry, the new total is 5, so each entry
  // is accounted for exactly once over the two runs.
  EXPECT_EQ(rest.seen.front().entries_total, 6u - removed);  // what the first run left
}

// Through the command table: events to the asking window under the page's id, the id free again afterwards.
TEST_F(LocalProgressTree, CommandsWithAProgressIdReportToTheirWindow) {
  make_source();
  test::TestApp app;
  // The window name given here is the address expected on the events below.
  app::CommandContext context = app.context("w2");
  auto call = [&](const char* name, Json args) {
    const app::CommandEntry* entry = app::find_command(name);
    app::CommandArgs bound(name, std::move(args));
    return asio::co_spawn(app.runtime.executor(), entry->async(std::move(bound), context), asio::use_future).get();
  };
  call("local_copy", {{"from", at("src")}, {"to", at("dst")}, {"progressId", "local-7"}});
  auto events = app.events.events();
  ASSERT_FALSE(events.empty());
  // The first event has the counting done and no work yet, the same figures as the first report of
  // a direct call.
  EXPECT_EQ(events.front(), test::to_window("w2", "local:progress",
                                            {{"id", "local-7"}, {"entries", 0}, {"entriesTotal", 6}, {"bytes", 0},
                                             {"bytesTotal", kBig + 5}}));
  // An id still registered after the end would stay taken, so it must be released when the command
  // finishes.
  EXPECT_FALSE(app.state.get<transfer::TransferRegistry>().contains("local-7"));
  EXPECT_EQ(read("dst/small"), "small");

  // Emptied so that the checks that follow see only events of the later commands.
  app.events.clear();
  call("local_remove_all", {{"path", at("dst")}});  // without an id: no events
  EXPECT_TRUE(app.events.events().empty());
  // A removal reports under its own id in the same way as a copy.
  call("local_remove_all", {{"path", at("src")}, {"progressId", "local-8"}});
  ASSERT_FALSE(app.events.events().empty());
  EXPECT_EQ(app.events.events().front().payload["id"], "local-8");
  EXPECT_FALSE(exists_no_follow("src"));
}

}  // namespace
}  // namespace velmar::local
