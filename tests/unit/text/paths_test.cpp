/*
 * Checks by table that a leading "~/" gives way to the home folder and that a server path splits
 * into folder and name and joins again without loss, with ".." kept as plain text.
 */
#include "text/paths.hpp"

#include <gtest/gtest.h>

namespace velmar::text {
namespace {

TEST(ExpandHome, OnlyATildeAndASlashAtTheStart) {
  const std::optional<std::filesystem::path> home("/home/ana");
  struct Case {
    const char* path;
    const char* expanded;
  };
  const Case cases[] = {
      {"", ""},
      {"~/Documents/a.txt", "/home/ana/Documents/a.txt"},
      {"~/", "/home/ana/"},
      {"~/../x", "/home/ana/../x"},
      {"~", "~"},
      {"~ana/x", "~ana/x"},
      {"x~/y", "x~/y"},
      {"/srv/~/a", "/srv/~/a"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand_home(c.path, home), c.expanded) << c.path;
  // Without a known home folder the path comes back unchanged.
  EXPECT_EQ(expand_home("~/a", std::nullopt), "~/a");
}

// Cut and joined again, each path comes back as it was.
TEST(ServerPathParts, CutAtTheLastSlash) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  };
  const Case cases[] = {
      {"/srv/app/a.conf", "/srv/app", "a.conf"},
      {"/a.conf", "/", "a.conf"},
      {"a.conf", "", "a.conf"},
      {"releases/a.conf", "releases", "a.conf"},
      {"../x", "..", "x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(folder_of(c.path), c.folder) << c.path;
    EXPECT_EQ(name_of(c.path), c.name) << c.path;
    EXPECT_EQ(child_of(folder_of(c.path), name_of(c.path)), c.path) << c.path;
  }
}

}  // namespace
}  // namespace velmar::text
