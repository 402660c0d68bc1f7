/*
 * Runs the profile store against real files in a test folder. The store reads a file once and then
 * answers from memory, so cases that need a fresh read put the file in place before the first load
 * or point XDG_DATA_HOME at another path. A failed save must leave the file on disk as it was,
 * while the new list stays in memory for the run; several cases therefore check both sides. Some
 * cases change the environment, the effective ids or the file size limit of the whole process and
 * have to put them back before others run.
 */
#include "profiles/profile_store.hpp"

#include "profile_test_folder.hpp"
#include "profiles/profile_reader.hpp"
#include "runtime/command_error.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

namespace velmar::profiles {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::ScopedEnv;
using test::write_file;

// The path comes from the source path given at compile time, so the source tree must be there when
// the test runs; a relative path would be looked up from the working directory.
const fs::path kGoldenFile = fs::path(__FILE__).parent_path() / "data" / "profiles.json";

// Gives the text of the CommandError thrown by the call. Another kind of exception passes through
// and fails the test, and a call that succeeds gives a marker that no expected text equals.
std::string error_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const CommandError& error) {
    return error.what();
  }
  return "<no error>";
}

// The two profiles of the golden file.
std::vector<Profile> golden_profiles() {
  // These values must match data/profiles.json byte for byte once saved, order included, so a
  // change here needs the same change there.
  Profile web;
  web.id = "p1";
  web.name = "Web";
  web.host = "web.example";
  web.port = 2222;
  web.user = "deploy";
  web.has_secret = true;
  web.protocol = "sftp";
  web.favorites = {{"/srv", "srv", std::nullopt}};
  web.script_colors = {{".", "blue"}};
  web.script_env = {{"/s/a.sh", {{"MODE", "fast"}}}};
  web.script_row_order = {"/s/a.sh"};
  Profile ftp;
  ftp.id = "ftp://anna@ftp.example:21";
  ftp.name = "Élan \"ftp\"";
  ftp.host = "ftp.example";
  ftp.port = 21;
  ftp.user = "anna";
  ftp.protocol = "ftp";
  ftp.environment = "dev";
  ftp.protection = "readonly";
  ftp.auth_method = "password";
  ftp.logo = "data:image/png;base64,AAAA";
  // An empty anchor here and an unset one in the first profile check that "" and null stay
  // distinct through a save and a load.
  ftp.anchor = "";
  ftp.scripts_path = "";
  ftp.quick_commands = {"ls -la"};
  return {web, ftp};
}

Profile named(std::string id, std::string name) {
  Profile profile;
  profile.id = std::move(id);
  profile.name = std::move(name);
  profile.host = "h";
  profile.port = 22;
  profile.user = "u";
  return profile;
}

// While root, file permissions bind only a process that is not: the test
// drops its effective ids to nobody for the scope.
class WithoutRootPowers {
 public:
  // A process that is not root is already bound by file permissions, so its ids stay as they are
  // and the destructor has nothing to restore.
  WithoutRootPowers() : dropped_(::geteuid() == 0) {
    if (dropped_) {
      // The group goes first: once the effective user is no longer root, the process may not
      // change its group to this one.
      EXPECT_EQ(::setegid(65534), 0);
      EXPECT_EQ(::seteuid(65534), 0);
    }
  }
  // A copy would restore the ids a second time, or too early, when it went out of scope.
  WithoutRootPowers(const WithoutRootPowers&) = delete;
  WithoutRootPowers& operator=(const WithoutRootPowers&) = delete;
  ~WithoutRootPowers() {
    if (dropped_) {
      // The reverse order of the constructor: taking back user 0, still held as the saved id,
      // gives the right to set the group again.
      EXPECT_EQ(::seteuid(0), 0);
      EXPECT_EQ(::setegid(0), 0);
    }
  }

 private:
  // Has to be remembered, because after the drop geteuid() no longer tells that the process began
  // as root.
  bool dropped_;
};

using ProfileStore = test::ProfileDataFolder;

TEST_F(ProfileStore, FirstStartHasNoFileAndTheFirstSaveCreatesTheFolders) {
  EXPECT_TRUE(load_profiles().empty());
  // Loading must not leave traces: the folder appears with the first save, not with the first
  // look.
  EXPECT_FALSE(fs::exists(data_folder()));
  save_profiles({});
  EXPECT_EQ(read_file(profiles_file()), "{\n  \"profiles\": []\n}");
  EXPECT_EQ(data_folder_names(), std::vector<std::string>{"profiles.json"});
  EXPECT_TRUE(load_profiles().empty());
}

TEST_F(ProfileStore, AFileThatIsALinkIsWrittenBesideItsTarget) {
  const fs::path real = root() / "dotfiles" / "velmar-profiles.json";
  write_file(real, "{\n  \"profiles\": []\n}");
  fs::create_directories(data_folder());
  // A relative link is resolved from the folder that holds it, so the target is expressed relative
  // to data_folder() and not to the working directory.
  fs::create_symlink(fs::relative(real, data_folder()), profiles_file());
  save_profiles({named("p1", "First")});
  // Renaming a new file over the link would turn it into a plain file and cut it off from its
  // target; this check and the next catch that.
  EXPECT_TRUE(fs::is_symlink(profiles_file()));
  EXPECT_EQ(fs::read_symlink(profiles_file()), fs::relative(real, data_folder()));
  EXPECT_EQ(load_profiles().size(), 1u);
  // Reads the target itself, because load_profiles() could answer from memory without the text
  // ever having reached the disk.
  EXPECT_NE(read_file(real).find("\"p1\""), std::string::npos);
  // The temporary file lived beside the target; nothing was left in either folder.
  EXPECT_EQ(data_folder_names(), std::vector<std::string>{"profiles.json"});
  std::vector<std::string> beside;
  for (const auto& item : fs::directory_iterator(real.parent_path())) beside.push_back(item.path().filename());
  EXPECT_EQ(beside, std::vector<std::string>{"velmar-profiles.json"});
}

TEST_F(ProfileStore, SavedFileMatchesTheGoldenLayoutAndLoadsBackTheSameList) {
  ASSERT_TRUE(fs::exists(kGoldenFile)) << kGoldenFile;
  save_profiles(golden_profiles());
  EXPECT_EQ(read_file(profiles_file()), read_file(kGoldenFile));
  // This load follows a save and is answered from memory; the next test puts the golden text on
  // disk first, so that it is really parsed.
  EXPECT_EQ(load_profiles(), golden_profiles());
}

TEST_F(ProfileStore, GoldenFileLoadsInStoredOrder) {
  write_file(profiles_file(), read_file(kGoldenFile));
  EXPECT_EQ(load_profiles(), golden_profiles());
}

TEST_F(ProfileStore, OtherKeysOfTheFileAreKeptAndWrittenInByteOrder) {
  write_file(profiles_file(), R"({"zeta":{"b":1,"B":2,"a":[]},"alpha":true})");
  // A file without the profiles key loads as an empty list, unlike a null under that key, which is
  // refused in the next test.
  EXPECT_TRUE(load_profiles().empty());
  save_profiles({named("i", "n")});
  std::string text = read_file(profiles_file());
  // The 30 characters end just after the word profiles, which shows that the new key was sorted in
  // behind alpha.
  EXPECT_EQ(text.substr(0, 30), "{\n  \"alpha\": true,\n  \"profiles");
  // Byte order puts capitals before small letters, so "B" comes ahead of "a" in the nested object
  // as well.
  EXPECT_NE(text.find("\"zeta\": {\n    \"B\": 2,\n    \"a\": [],\n    \"b\": 1\n  }\n}"), std::string::npos) << text;
  EXPECT_EQ(data_folder_names(), std::vector<std::string>{"profiles.json"});
}

TEST_F(ProfileStore, ABadStoredListRefusesTheWholeLoad) {
  const std::string good = R"({"id":"a","name":"A","host":"h","port":22,"user":"u"})";
  const std::pair<std::string, std::string> cases[] = {
      {R"({"profiles":null})", "Profils illisibles : invalid type: null, expected a sequence"},
      {R"({"profiles":{}})", "Profils illisibles : invalid type: map, expected a sequence"},
      {R"({"profiles":[)" + good + R"(,{"id":"b","name":"B"}]})", "Profils illisibles : missing field `host`"},
      {R"({"profiles":[)" + good + R"(,{"id":"b","name":"B","host":"h","port":99999,"user":"u"}]})",
       "Profils illisibles : invalid value: integer `99999`, expected u16"},
  };
  int number = 0;
  for (const auto& [file, error] : cases) {
    fs::path home = root() / ("case" + std::to_string(++number));
    // A data home of its own per case makes the store read the new file instead of answering from
    // the case before.
    ScopedEnv data_home("XDG_DATA_HOME", home.string());
    write_file(home / "com.quorv.velmar" / "profiles.json", file);
    EXPECT_EQ(error_of([] { load_profiles(); }), error) << file;
    // The stored value is left as it was: the same refusal again.
    EXPECT_EQ(error_of([] { load_profiles(); }), error) << file;
  }
}

TEST_F(ProfileStore, RepeatedKeysInTheFileKeepTheirLastValue) {
  write_file(profiles_file(),
             R"({"profiles":[],"profiles":[{"id":"a","name":"first","host":"h","port":22,"user":"u","name":"last"}]})");
  auto profiles = load_profiles();
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].name, "last");
}

TEST_F(ProfileStore, AFileThatDoesNotLoadIsMovedAsideWhenFirstReadAndNamed) {
  // The empty, cut-off and trailing texts are not valid JSON; the list and the string are, but
  // they are not objects. The five are treated alike, whereas an object with a bad profiles list
  // is refused and stays in place.
  const std::string unreadable[] = {"", "{\"profiles\": [", "[1,2]", "\"text\"", "{\"a\":1} trailing"};
  int number = 0;
  for (const auto& contents : unreadable) {
    fs::path folder = root() / ("case" + std::to_string(++number)) / "com.quorv.velmar";
    ScopedEnv data_home("XDG_DATA_HOME", folder.parent_path().string());
    write_file(folder / "profiles.json", contents);

    // Capturing starts before the load because the message is written during it, not at the later
    // save.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(load_profiles().empty()) << contents;
    std::string diagnostics = testing::internal::GetCapturedStderr();

    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(folder)) aside.push_back(entry.path());
    // One entry means the file was renamed and not copied. The check is fatal because aside[0] is
    // used below.
    ASSERT_EQ(aside.size(), 1u) << contents;
    std::string name = aside[0].filename().string();
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(name.rfind("profiles.json.unreadable-", 0), 0u) << name;
    EXPECT_EQ(read_file(aside[0]), contents);
    EXPECT_EQ(profiles_set_aside(), aside[0]);
    EXPECT_EQ(diagnostics.rfind("[velmar] store profiles.json illisible (", 0), 0u) << diagnostics;
    EXPECT_NE(diagnostics.find(name + "\n"), std::string::npos) << diagnostics;
    EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << diagnostics;

    save_profiles({named("i", "n")});
    // A second save shows that the store goes on as usual after the move and does not touch the
    // kept file again.
    save_profiles({named("i", "n"), named("j", "m")});
    EXPECT_EQ(load_profiles().size(), 2u);
    EXPECT_NE(read_file(folder / "profiles.json").find("\"m\""), std::string::npos);
    EXPECT_EQ(read_file(aside[0]), contents) << "the kept file stays as it was";
  }
}

TEST_F(ProfileStore, AReadableFileIsNeverSetAside) {
  save_profiles({named("a", "A")});
  EXPECT_EQ(profiles_set_aside(), std::nullopt);
  EXPECT_EQ(data_folder_names(), std::vector<std::string>{"profiles.json"});
}

TEST_F(ProfileStore, AReadOnlyFileIsLoadedButNeverReplaced) {
  save_profiles({named("a", "A")});
  const std::string before = read_file(profiles_file());
  fs::permissions(root(), fs::perms::all);
  // Opening the folders from data_folder() up to root() to everybody leaves the read-only mode of
  // the file itself as the reason for the refusal below; a rename would otherwise have been
  // allowed.
  for (fs::path folder = data_folder(); folder != root(); folder = folder.parent_path())
    fs::permissions(folder, fs::perms::all);
  fs::permissions(profiles_file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  // Another path to the same folder, so that the reduced user loads a store afresh.
  fs::create_directory_symlink(root() / "share" / "deep", root() / "alias");
  ScopedEnv data_home("XDG_DATA_HOME", (root() / "alias").string());
  {
    // The inner scope gives the ids back before the checks after it and before the folder is
    // cleaned up.
    WithoutRootPowers reduced;
    EXPECT_EQ(load_profiles(), std::vector<Profile>{named("a", "A")});
    EXPECT_EQ(error_of([] { save_profiles({named("b", "B")}); }),
              "Écriture du store impossible : Permission denied (os error 13)");
    // The failed list stays in memory for this run.
    EXPECT_EQ(load_profiles(), std::vector<Profile>{named("b", "B")});
  }
  EXPECT_EQ(read_file(profiles_file()), before);
  EXPECT_EQ(data_folder_names(), std::vector<std::string>{"profiles.json"});
}

TEST_F(ProfileStore, AWriteThatFailsHalfwayKeepsThePreviousFileWhole) {
  std::vector<Profile> many;
  for (int index = 0; index < 50; ++index) many.push_back(named("id" + std::to_string(index), "name"));
  save_profiles({named("a", "A")});
  const std::string before = read_file(profiles_file());

  // Files may grow to 1000 bytes: the new list (about 30 kB) is cut short.
  struct sigaction ignore {};
  struct sigaction old_action {};
  // By default SIGXFSZ ends the process; with the signal ignored, the write that passes the limit
  // fails with an error the store can report.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old_action), 0);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
  // without special rights.
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The error is kept and checked after the limit is lifted, since the limit would also cut short
  // a report the test program writes to a file.
  std::string error = error_of([&many] { save_profiles(many); });
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::sigaction(SIGXFSZ, &old_action, nullptr);

  EXPECT_EQ(error, "Écriture du store impossible : File too large (os error 27)");
  EXPECT_EQ(read_file(profiles_file()), before);
  EXPECT_EQ(data_folder_names(), std::vector<std::string>{"profiles.json"}) << "no temporary file is left";
  EXPECT_EQ(load_profiles().size(), 50u);
}

TEST_F(ProfileStore, AFolderThatCannotBeCreatedFailsTheSaveOnly) {
  // A plain file stands where the data home should be, so no folder can be made below it, not even
  // by root.
  write_file(root() / "plain-file", "x");
  ScopedEnv data_home("XDG_DATA_HOME", (root() / "plain-file").string());
  // For loading, a path that leads through a plain file counts as no file yet and gives an empty
  // list, not an error.
  EXPECT_TRUE(load_profiles().empty());
  EXPECT_EQ(error_of([] { save_profiles({named("a", "A")}); }),
            "Écriture du store impossible : Not a directory (os error 20)");
  EXPECT_EQ(load_profiles(), std::vector<Profile>{named("a", "A")});
}

TEST_F(ProfileStore, TheFileIsReadOnceAndEditsOnDiskAreWrittenOver) {
  save_profiles({named("a", "A")});
  fs::permissions(profiles_file(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Stands for an edit by another program after the store has its list; the next load must not see
  // it, and the next save replaces it.
  write_file(profiles_file(), R"({"profiles":[]})");
  EXPECT_EQ(load_profiles(), std::vector<Profile>{named("a", "A")});
  save_profiles({named("b", "B")});
  // Parses the file directly, because load_profiles() would give the list from memory whatever the
  // disk holds.
  EXPECT_EQ(json_value_to_profile(Json::parse(read_file(profiles_file())).at("profiles").at(0)), named("b", "B"));
  // Replacing the file keeps the mode the user gave it.
  EXPECT_EQ(fs::status(profiles_file()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace velmar::profiles
