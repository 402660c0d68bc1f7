/*
 * Checks how the monitor module held in the program reaches the modules folder, when a copy on
 * disk is replaced, and when a legacy folder is deleted. The embedded bytes are pinned first, and
 * later tests compare the files on disk with those same bytes. builtin_needs_install is tested
 * alone on many manifests, then through install_builtin_modules, whose effect is judged by which
 * files changed. Cases share one folder, so each loop clears it before writing the next manifest.
 */
#include "modules/builtin_modules.hpp"
#include "modules_test_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace velmar::modules {
namespace {

namespace fs = std::filesystem;

class BuiltinModules : public test::ModulesFolderTest {
 protected:
  fs::path monitor() const { return modules() / "monitor"; }
};

TEST_F(BuiltinModules, TheMonitorIsEmbeddedAsItsFilesAreWritten) {
  const std::string manifest(monitor_manifest_bytes());
  // The exact size catches a changed line ending anywhere: turning one CRLF into LF would give
  // 328.
  ASSERT_EQ(manifest.size(), 329u);
  EXPECT_TRUE(manifest.starts_with("{\r\n  \"id\": \"com.velmar.moniteur\",\r\n"));
  EXPECT_NE(manifest.find("\r\n  \"permissions\": [\"system:read\", \"ui:panel\", \"ui:command\", \"events\", \"storage\"]\r\n"),
            std::string::npos);
  EXPECT_TRUE(manifest.ends_with("\r\n}\r\n"));
  const std::string script(monitor_script_bytes());
  EXPECT_NE(script.find("function activate(context)"), std::string::npos);
  // Visits each line feed and wants a carriage return just before it. The at > 0 test keeps
  // script[at - 1] in range when the very first byte is a line feed.
  for (std::size_t at = script.find('\n'); at != std::string::npos; at = script.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && script[at - 1] == '\r') << "line end at byte " << at;
  }
  EXPECT_TRUE(script.ends_with("\r\n"));
}

TEST_F(BuiltinModules, InstallWritesTheBytesAndKeepsOtherFiles) {
  test::write_file(monitor() / "notes.txt", "mine");
  install_builtin_modules(modules());
  EXPECT_EQ(test::read_file(monitor() / "manifest.json"), monitor_manifest_bytes());
  EXPECT_EQ(test::read_file(monitor() / "main.js"), monitor_script_bytes());
  EXPECT_EQ(test::read_file(monitor() / "notes.txt"), "mine");
  // Nothing of the temporary files stays.
  std::size_t count = 0;
  // The comparison adds 1 for a name that starts with a dot, so a leftover hidden file makes the
  // count non-zero.
  for (const auto& entry : fs::directory_iterator(monitor())) count += entry.path().filename().string()[0] == '.';
  EXPECT_EQ(count, 0u);
}

TEST_F(BuiltinModules, TheInstallDecisionComparesVersions) {
  struct Case {
    std::optional<std::string> manifest;  // nothing: no folder at all
    bool install;
  };
  // 0.9.9 is older than the embedded version and is replaced, while 1.0, with its last part left
  // out, already counts as current. A version that can't be read, such as x, the number 1 or text
  // with a bad byte, leads to an install, so a damaged copy gets repaired.
  const Case cases[] = {
      {std::nullopt, true},
      {"{\"version\":\"0.9.9\"}", true},
      {"{\"version\":\"1.0\"}", false},
      {"{\"version\":\"1.0.0\"}", false},
      {"{\"version\":\"1.0.1\"}", false},
      {"{\"version\":\"10\"}", false},
      {"{\"version\":\"x\"}", true},
      {"{\"version\":1}", true},
      {"{\"id\":\"com.velmar.moniteur\"}", true},
      {"[\"1.0.0\"]", true},
      {"not json", true},
      {"{\"version\":\"caf\xE9\"}", true},
  };
  for (const Case& c : cases) {
    fs::remove_all(monitor());
    if (c.manifest) test::write_file(monitor() / "manifest.json", *c.manifest);
    EXPECT_EQ(builtin_needs_install(monitor(), monitor_manifest_bytes()), c.install) << c.manifest.value_or("none");
  }
  // A folder that exists but is empty is a different state from the first case, where there is no
  // folder.
  fs::remove_all(monitor());
  fs::create_directories(monitor());
  EXPECT_TRUE(builtin_needs_install(monitor(), monitor_manifest_bytes())) << "a folder without manifest";

  test::write_file(monitor() / "manifest.json", "{\"version\":\"2.0.0\"}");
  test::write_file(monitor() / "main.js", "user's own");
  install_builtin_modules(modules());
  EXPECT_EQ(test::read_file(monitor() / "main.js"), "user's own") << "a newer copy stays";
}

// The manifest may change only after main.js is written. Its version drives the install decision,
// so a new manifest beside a failed script would look current and the install would not be tried
// again.
TEST_F(BuiltinModules, NoNewManifestWithoutMainJs) {
  const std::string old_manifest = "{\"version\":\"0.1\"}";
  test::write_file(monitor() / "manifest.json", old_manifest);
  fs::create_directories(monitor() / "main.js" / "blocker");  // a folder where main.js goes: its write fails
  install_builtin_modules(modules());
  EXPECT_EQ(test::read_file(monitor() / "manifest.json"), old_manifest);
  EXPECT_TRUE(builtin_needs_install(monitor(), monitor_manifest_bytes())) << "tried again at the next start";

  fs::remove_all(monitor() / "main.js");
  install_builtin_modules(modules());
  EXPECT_EQ(test::read_file(monitor() / "main.js"), monitor_script_bytes());
  EXPECT_EQ(test::read_file(monitor() / "manifest.json"), monitor_manifest_bytes());
}

TEST_F(BuiltinModules, OnlyTheLegacyModuleWithItsOwnIdGoes) {
  struct Case {
    std::optional<std::string> manifest;
    bool removed;
  };
  // The id must match exactly, so another letter case or a trailing space keeps the folder. So
  // does a manifest that can't be read, even if the right id stands in it, because removal takes
  // the whole folder.
  const Case cases[] = {
      {"{\"id\":\"com.velmar.moniteur-vps\",\"name\":\"x\"}", true},
      {"{\"id\":\"com.velmar.moniteur-vps\",\"id\":\"other\"}", false},  // the last id wins in a plain reader
      {"{\"id\":\"com.velmar.Moniteur-vps\"}", false},
      {"{\"id\":\"com.velmar.moniteur-vps \"}", false},
      {"{\"id\":5}", false},
      {"{\"name\":\"com.velmar.moniteur-vps\"}", false},
      {"[\"com.velmar.moniteur-vps\"]", false},
      {"not json", false},
      {"{\"id\":\"com.velmar.moniteur-vps\",\"x\":\"\xFF\"}", false},
      {std::nullopt, false},
  };
  for (const Case& c : cases) {
    const fs::path legacy = modules() / "vps-monitor";
    fs::remove_all(legacy);
    // This file makes the folder exist even in the case without a manifest, which must survive.
    test::write_file(legacy / "other.js", "x");
    if (c.manifest) test::write_file(legacy / "manifest.json", *c.manifest);
    remove_legacy_modules(modules());
    EXPECT_EQ(!fs::exists(legacy), c.removed) << c.manifest.value_or("none");
  }
  // A missing modules folder is no error: an exception here would fail the test.
  remove_legacy_modules(root() / "no such folder");
}

}  // namespace
}  // namespace velmar::modules
