/*
 * Tests the operations on the user's modules folder: making and opening it, checking slugs,
 * storing which modules are enabled, deleting a module and reading one of its files. Failures
 * arrive as CommandError, and the tests compare the full message, so the wording and the system
 * error number are part of what is fixed here. Deleting touches both the folder and the stored
 * map, so those tests look at both. Much of the rest concerns names and links that could lead
 * outside a module's folder.
 */
#include "modules/modules_folder.hpp"
#include "modules_test_folder.hpp"
#include "runtime/command_error.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace velmar::modules {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Turns a call into comparable text. A call that doesn't throw gives "no error", so a missing
// failure shows up as a plain mismatch; exceptions of other types pass through and fail the test.
std::string error_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const CommandError& error) {
    return error.what();
  }
  return "no error";
}

class ModulesFolder : public test::ModulesFolderTest {};

TEST_F(ModulesFolder, TheFolderIsMadeOnEveryCallThatNeedsIt) {
  EXPECT_EQ(modules_dir(), modules());
  EXPECT_TRUE(fs::is_directory(modules()));
  fs::remove_all(modules());
  // The folder was just removed, so the call has to make it again before the opener runs. The
  // opener reports success with an empty string; other text ends up in the error, as the next
  // check shows.
  EXPECT_EQ(modules_open_folder([](const std::string& path) { return path.ends_with("/modules") ? "" : "wrong"; }),
            Json(nullptr));
  EXPECT_TRUE(fs::is_directory(modules()));
  EXPECT_EQ(error_of([] { modules_open_folder([](const std::string&) { return "no file manager"s; }); }),
            "Ouverture du dossier impossible : no file manager");
}

TEST_F(ModulesFolder, SlugRule) {
  struct Case {
    std::string slug;
    bool valid;
  };
  // A slug has to be one path component. Spaces, inner dots and even three dots are ordinary
  // names, but the empty name, the current and parent folders, both slashes and a NUL are refused.
  // The s suffix matters: without it the last literal would stop at the NUL and become the valid
  // slug "a".
  const Case cases[] = {
      {"monitor", true},  {"Monitor", true}, {"a b", true},   {"a.b", true},    {".hidden", true},
      {"c:", true},       {"Éclair", true},  {"...", true},   {"", false},      {".", false},
      {"..", false},      {"a/b", false},    {"/", false},    {"a\\b", false},  {"a\0b"s, false},
  };
  for (const Case& c : cases) {
    std::string error = error_of([&] { validate_slug(c.slug); });
    // The message shows a NUL as the visible symbol U+2400, so the expected text needs the same
    // swap.
    std::string shown = c.slug == "a\0b"s ? "a\u2400b" : c.slug;
    EXPECT_EQ(error, c.valid ? "no error" : "Identifiant de module invalide : " + shown) << c.slug;
  }
}

TEST_F(ModulesFolder, EnabledMapIsWrittenInByteOrderAndReadWhole) {
  EXPECT_TRUE(read_enabled_modules().empty());
  // The names go in out of order and monitor is set twice, so the file must hold one entry for it
  // with the last value. Byte order puts Alpha first, as capital letters sort before small ones.
  module_set_enabled("monitor", true);
  module_set_enabled("Alpha", false);
  module_set_enabled("beta", true);
  module_set_enabled("monitor", false);
  EnabledMap expected{{"monitor", false}, {"Alpha", false}, {"beta", true}};
  EXPECT_EQ(read_enabled_modules(), expected);
  EXPECT_EQ(test::read_file(store_file()),
            "{\n  \"enabled\": {\n    \"Alpha\": false,\n    \"beta\": true,\n    \"monitor\": false\n  }\n}");
  EXPECT_EQ(error_of([] { module_set_enabled("..", true); }), "Identifiant de module invalide : ..");
}

TEST_F(ModulesFolder, OneMemberThatIsNoBooleanEmptiesTheMap) {
  // In the first store "a" is valid, yet it is lost along with "b": the map is read whole or not
  // at all.
  const std::string stores[] = {
      "{\"enabled\": {\"a\": true, \"b\": 1}}",
      "{\"enabled\": [\"a\"]}",
      "{\"other\": 1}",
      "not json",
  };
  for (const std::string& text : stores) {
    // The loop variable refers into the array, so subtracting its start gives the index and each
    // text gets its own folder, store-0 to store-3.
    const fs::path file = root() / ("store-" + std::to_string(&text - stores)) / "com.quorv.velmar" / "modules.json";
    test::write_file(file, text);
    // Two parent steps drop the file name and the application folder, leaving the data root that
    // the variable has to name.
    test::ScopedEnv data_home("XDG_DATA_HOME", file.parent_path().parent_path().string());
    EXPECT_TRUE(read_enabled_modules().empty()) << text;
  }
}

TEST_F(ModulesFolder, DeleteRemovesTheFolderAndItsEntryAndALinkWithoutItsTarget) {
  test::write_file(modules() / "gone" / "manifest.json", "{}");
  test::write_file(modules() / "gone" / "sub" / "x.js", "x");
  module_set_enabled("gone", true);
  module_set_enabled("kept", true);
  EXPECT_EQ(module_delete("gone"), Json(nullptr));
  EXPECT_FALSE(fs::exists(modules() / "gone"));
  EXPECT_EQ(read_enabled_modules(), (EnabledMap{{"kept", true}}));

  test::write_file(root() / "elsewhere" / "manifest.json", "{}");
  fs::create_directory_symlink(root() / "elsewhere", modules() / "linked");
  module_set_enabled("linked", true);
  EXPECT_EQ(module_delete("linked"), Json(nullptr));
  // symlink_status looks at the link itself. A plain exists follows it, and would also report
  // false for a link left behind after its target was deleted.
  EXPECT_FALSE(fs::exists(fs::symlink_status(modules() / "linked")));
  EXPECT_TRUE(fs::exists(root() / "elsewhere" / "manifest.json"));

  EXPECT_EQ(error_of([] { module_delete("missing"); }),
            "Suppression du module impossible : No such file or directory (os error 2)");
  test::write_file(modules() / "plain", "a file");
  EXPECT_EQ(error_of([] { module_delete("plain"); }), "Suppression du module impossible : Not a directory (os error 20)");
  EXPECT_TRUE(fs::exists(modules() / "plain"));
  test::write_file(modules() / "a", "must stay");
  // Cut at the NUL, this slug would name the existing "a", so the check must refuse it before a
  // path reaches the system.
  EXPECT_EQ(error_of([] { module_delete("a\0b"s); }), "Identifiant de module invalide : a\u2400b");
  EXPECT_TRUE(fs::exists(modules() / "a"));
  // The entry for the deleted link is gone too, and the failed deletions left the map as it was.
  EXPECT_EQ(read_enabled_modules(), (EnabledMap{{"kept", true}}));
}

TEST_F(ModulesFolder, ReadFileStaysInsideTheModuleFolder) {
  test::write_file(modules() / "m" / "main.js", "main");
  test::write_file(modules() / "m" / "lib" / "util.js", "util");
  test::write_file(root() / "secret.txt", "secret");
  // The two links differ only in where they lead: out.js leaves the module folder and is refused,
  // in.js stays inside and is read.
  fs::create_symlink(root() / "secret.txt", modules() / "m" / "out.js");
  fs::create_symlink(modules() / "m" / "main.js", modules() / "m" / "in.js");
  // Opening a FIFO for reading normally blocks until a writer comes, so the reader must notice
  // that it isn't a regular file without waiting on it.
  ASSERT_EQ(::mkfifo((modules() / "m" / "fifo.js").c_str(), 0600), 0);
  const std::string refused = "Chemin de fichier refusé.";
  struct Case {
    std::string slug;
    std::string file;
    std::string answer;  // the text, or the error
  };
  // Two dots are refused wherever they stand in the text, even in "../m/main.js", which leads back
  // inside, and in the harmless name "a..b.js". An empty file name means the module folder itself,
  // hence the directory error. A missing module and a missing file have separate messages.
  const Case cases[] = {
      {"m", "main.js", "main"},
      {"m", "lib/util.js", "util"},
      {"m", "in.js", "main"},
      {"m", "../m/main.js", refused},
      {"m", "a..b.js", refused},
      {"m", "/etc/passwd", refused},
      {"m", "\\main.js", refused},
      {"m", "main.js\0.png"s, refused},
      {"m", "out.js", refused},
      {"m", "", "Lecture impossible : Is a directory (os error 21)"},
      {"m", "fifo.js", "Lecture impossible : ce n'est pas un fichier ordinaire"},
      {"m", "lib", "Lecture impossible : Is a directory (os error 21)"},
      {"m", "none.js", "Fichier introuvable : No such file or directory (os error 2)"},
      {"absent", "main.js", "Module introuvable : No such file or directory (os error 2)"},
      {"..", "main.js", "Identifiant de module invalide : .."},
  };
  for (const Case& c : cases) {
    std::string answer;
    try {
      answer = module_read_file(c.slug, c.file).get<std::string>();
    } catch (const CommandError& error) {
      answer = error.what();
    }
    EXPECT_EQ(answer, c.answer) << c.slug << " " << c.file;
  }
  // Reading from an unknown module must not create its folder.
  EXPECT_FALSE(fs::exists(modules() / "absent"));
}

TEST_F(ModulesFolder, ReadFileTakesTwoMebibytesAndMendsBadBytes) {
  // The limit is inclusive: 2 * 1024 * 1024 = 2097152 bytes are read, and one more is refused.
  test::write_file(modules() / "m" / "full.js", std::string(2097152, 'a'));
  test::write_file(modules() / "m" / "over.js", std::string(2097153, 'a'));
  EXPECT_EQ(module_read_file("m", "full.js").get<std::string>().size(), 2097152u);
  EXPECT_EQ(error_of([] { module_read_file("m", "over.js"); }), "Fichier de module trop volumineux (max 2 Mio).");

  struct Case {
    std::string bytes;
    std::string text;
  };
  // Bad UTF-8 becomes U+FFFD, the bytes EF BF BD. E2 82 is a valid start of a character and gives
  // one mark, but 80 can't follow F0, nor A0 follow ED, so those three bytes give three marks. The
  // literal "a\xFF" is split from "b" because b is a hex digit and would join the escape.
  const Case cases[] = {
      {"\xEF\xBB\xBFok", "\xEF\xBB\xBFok"},                        // the byte-order mark comes through as U+FEFF
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},                          // a stray byte
      {"\xE2\x82", "\xEF\xBF\xBD"},                                // a truncated character is one maximal subpart
      {"\xF0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},    // overlong: each byte on its own
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},    // a surrogate
      {"\xE2\x82z\xC3\xA9", "\xEF\xBF\xBDz\xC3\xA9"},
  };
  for (const Case& c : cases) {
    test::write_file(modules() / "m" / "t.js", c.bytes);
    EXPECT_EQ(module_read_file("m", "t.js").get<std::string>(), c.text);
  }
}

}  // namespace
}  // namespace velmar::modules
