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
  EXPECT_EQ(expand_home("~/a", std::nullopt), "~/a");
}

}  // namespace
}  // namespace velmar::text
