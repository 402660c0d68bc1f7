/*
 * Checks the modules listing against real folders on disk. Each test lays out subfolders,
 * manifests and links under the fixture's modules folder, sets enabled flags by slug where it
 * needs them, then reads the result through list_modules() as ModuleInfo values or through
 * modules_list() as JSON. The expectations cover faulty manifests, defaults, which entries count
 * as modules, sorting and an unreadable folder. The fixture gives every test its own data folder,
 * so neither manifests nor enabled flags carry over.
 */
#include "modules/modules_folder.hpp"
#include "modules/modules_list.hpp"
#include "modules_test_folder.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace velmar::modules {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class ModulesList : public test::ModulesFolderTest {
 protected:
  void add(const std::string& slug, const std::string& manifest) {
    test::write_file(modules() / slug / "manifest.json", manifest);
  }
  // Keyed by slug so that a test can look up its cases without depending on the listing's order,
  // which follows names.
  std::map<std::string, ModuleInfo> by_slug() {
    std::map<std::string, ModuleInfo> found;
    for (ModuleInfo& info : list_modules()) found[info.slug] = info;
    return found;
  }
};

// The fixture's SetUp creates only the root, so the listing has to give an empty array without a
// modules folder having been prepared.
TEST_F(ModulesList, AnEmptyFolderGivesAnEmptyArray) { EXPECT_EQ(modules_list(), Json::array()); }

TEST_F(ModulesList, EachManifestFaultIsListedWithItsTextAndNeverEnabled) {
  struct Case {
    std::string slug;
    std::optional<std::string> manifest;  // nothing: no file
    std::string error;
  };
  // Columns count from 1. For "nullversion", 21 characters come before the "version" key, its
  // quoted name and colon take 10 more, and null ends at column 35. For "trailing", the object
  // fills 21 columns, so the extra brace is at 22.
  const Case cases[] = {
      {"none", std::nullopt, "manifest.json illisible : No such file or directory (os error 2)"},
      {"latin1", "{\"id\":\"a\",\"name\":\"caf\xE9\"}", "manifest.json illisible : stream did not contain valid UTF-8"},
      {"bom", "\xEF\xBB\xBF{\"id\":\"a\",\"name\":\"b\"}", "manifest.json invalide : expected value at line 1 column 1"},
      {"empty", "", "manifest.json invalide : EOF while parsing a value at line 1 column 0"},
      {"noname", "{\n  \"id\": \"a\"\n}", "manifest.json invalide : missing field `name` at line 3 column 1"},
      {"twice", "{\"id\":\"a\",\"name\":\"b\",\"name\":\"c\"}",
       "manifest.json invalide : duplicate field `name` at line 1 column 28"},
      {"nullversion", "{\"id\":\"a\",\"name\":\"b\",\"version\":null}",
       "manifest.json invalide : invalid type: null, expected a string at line 1 column 35"},
      {"stringperms", "{\"id\":\"a\",\"name\":\"b\",\"permissions\":\"ui:panel\"}",
       "manifest.json invalide : invalid type: string \"ui:panel\", expected a sequence at line 1 column 45"},
      {"trailing", "{\"id\":\"a\",\"name\":\"b\"}{}", "manifest.json invalide : trailing characters at line 1 column 22"},
  };
  for (const Case& c : cases) {
    // Created here and not left to add(), because the "none" case needs a module folder with no
    // manifest in it.
    fs::create_directories(modules() / c.slug);
    if (c.manifest) add(c.slug, *c.manifest);
    // Every faulty module is switched on, so the disabled state expected below can only come from
    // its error.
    module_set_enabled(c.slug, true);
  }
  fs::create_directories(modules() / "fifo");
  // Opening a FIFO for reading blocks until a writer comes, so the listing has to recognise the
  // file's type before it reads, or this test would hang.
  ASSERT_EQ(::mkfifo((modules() / "fifo" / "manifest.json").c_str(), 0600), 0);
  auto found = by_slug();
  for (const Case& c : cases) {
    const ModuleInfo& info = found[c.slug];
    EXPECT_EQ(info.error, c.error) << c.slug;
    // With no usable manifest, the slug stands in for both id and name, and main stays empty
    // instead of taking the "main.js" default.
    EXPECT_EQ(info.id, c.slug);
    EXPECT_EQ(info.name, c.slug);
    EXPECT_EQ(info.main, "");
    EXPECT_FALSE(info.enabled) << c.slug;
  }
  EXPECT_EQ(found["fifo"].error, "manifest.json illisible : ce n'est pas un fichier ordinaire");
}

TEST_F(ModulesList, RecordsCarryTheManifestWithItsDefaults) {
  add("full", "{\"id\":\"com.example.full\",\"name\":\"Full\",\"version\":\"2.1\",\"description\":\"Does it\","
              "\"author\":\"Ann\",\"main\":\"src/start.js\",\"engine\":\"^1\",\"permissions\":[\"ui:panel\",\"x:y\"],"
              "\"homepage\":\"ignored\"}");
  // Empty id and name fall back to the slug and an empty main becomes "main.js". A null
  // description is accepted, although a null version is an error.
  add("bare", "{\"id\":\"\",\"name\":\"\",\"main\":\"\",\"description\":null}");
  // A single space is not empty, so it is kept as id and name. An empty description also stays a
  // text and does not become null.
  add("blank", "{\"id\":\" \",\"name\":\" \",\"description\":\"\"}");
  module_set_enabled("full", true);
  module_set_enabled("Bare", true);  // another slug: case counts
  auto records = modules_list();
  ASSERT_EQ(records.size(), 3u);
  // "bare" and "full" by name; " " sorts first.
  EXPECT_EQ(records[1].dump(),
            Json({{"slug", "bare"}, {"id", "bare"}, {"name", "bare"}, {"version", ""}, {"engine", ""},
                  {"main", "main.js"}, {"description", nullptr}, {"author", nullptr}, {"permissions", Json::array()},
                  {"enabled", false}, {"dir", (modules() / "bare").string()}, {"error", nullptr}})
                .dump());
  // The manifest's "homepage" key has no place in the record, and the unknown permission "x:y" is
  // passed through as written.
  EXPECT_EQ(records[2].dump(),
            Json({{"slug", "full"}, {"id", "com.example.full"}, {"name", "Full"}, {"version", "2.1"}, {"engine", "^1"},
                  {"main", "src/start.js"}, {"description", "Does it"}, {"author", "Ann"},
                  {"permissions", {"ui:panel", "x:y"}}, {"enabled", true}, {"dir", (modules() / "full").string()},
                  {"error", nullptr}})
                .dump());
  EXPECT_EQ(records[0]["name"], " ");
  EXPECT_EQ(records[0]["id"], " ");
  EXPECT_EQ(records[0]["description"], "");
}

TEST_F(ModulesList, OnlyVisibleFoldersAndLinksToFoldersCount) {
  const std::string manifest = "{\"id\":\"x\",\"name\":\"x\"}";
  add(".hidden", manifest);
  test::write_file(modules() / "loose.json", manifest);
  // The link's target lies outside the modules folder, and its folder name differs from the
  // link's, so the checks below can tell the two apart.
  test::write_file(root() / "away" / "manifest.json", "{\"id\":\"away\",\"name\":\"Away\"}");
  fs::create_directory_symlink(root() / "away", modules() / "linked");
  fs::create_symlink(root() / "nowhere", modules() / "dangling");
  fs::create_symlink(modules() / "loose.json", modules() / "tofile");
  auto records = list_modules();
  ASSERT_EQ(records.size(), 1u);
  // Slug and dir come from the link as it stands in the modules folder, while the name comes from
  // the manifest behind it.
  EXPECT_EQ(records[0].slug, "linked");
  EXPECT_EQ(records[0].name, "Away");
  EXPECT_EQ(records[0].dir, (modules() / "linked").string());
}

TEST_F(ModulesList, SortedByNameIgnoringCaseInListingOrderForTies) {
  for (std::string name : {"beta", "Alpha", "alpha", "Éclair"}) {
    // All four modules share one id, so this also shows that duplicate ids are neither merged nor
    // dropped.
    add("m-" + name, "{\"id\":\"same.id\",\"name\":\"" + name + "\"}");
  }
  std::vector<std::string> names;
  for (const ModuleInfo& info : list_modules()) names.push_back(info.name);
  ASSERT_EQ(names.size(), 4u);
  // The two spellings are equal once case is ignored, and their order then follows the folder's
  // listing, which the file system decides. Both orders are therefore accepted.
  EXPECT_TRUE((names[0] == "Alpha" && names[1] == "alpha") || (names[0] == "alpha" && names[1] == "Alpha"));
  EXPECT_EQ(names[2], "beta");
  EXPECT_EQ(names[3], "Éclair");
}

TEST_F(ModulesList, TheListingFailsOnlyWhenTheFolderCannotBeRead) {
  fs::create_directories(modules());
  fs::permissions(modules(), fs::perms::none);
  std::string error;
  // If nothing is thrown, error stays empty and the comparison at the end fails.
  try {
    list_modules();
  } catch (const std::exception& e) {
    error = e.what();
  }
  // Access comes back before the skip or the check, because TearDown cannot empty a folder its
  // owner may not read.
  fs::permissions(modules(), fs::perms::owner_all);
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  EXPECT_EQ(error, "Lecture du dossier des modules impossible : Permission denied (os error 13)");
}

}  // namespace
}  // namespace velmar::modules
