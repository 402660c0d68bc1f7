// Path and mode rules of the shell-backed remote commands, and the trimming of their output.
#include "remote/remote_exec_outcome.hpp"
#include "remote/remote_paths_admin.hpp"

#include <gtest/gtest.h>

namespace velmar::remote::admin {
namespace {

// Pins the rules that work on text alone: which remote paths and octal modes are accepted, how a
// folder and a name are joined, and what is trimmed from command output. Both path rules run on
// the same inputs, so one row shows where they agree and where they part.
TEST(RemoteAdminPaths, AbsoluteAndGuardedRules) {
  struct Case {
    const char* path;
    bool absolute;  // copy and chmod
    bool guarded;   // trash and sudo
  };
  // The two rules part only on spellings of the root: `//` and `/././/.` are absolute but not
  // guarded, since empty and `.` parts lead nowhere else. A `..` part fails both wherever it
  // stands, while `...` and `a..b` are ordinary names.
  const Case cases[] = {
      {"/srv/a", true, true},      {"/srv/./a", true, true},   {"/srv//a", true, true},
      {"/srv/...", true, true},    {"/srv/a/", true, true},    {"/", true, false},
      {"//", true, false},         {"/.", true, false},        {"/./", true, false},
      {"/././/.", true, false},    {"", false, false},         {"srv/a", false, false},
      {"./a", false, false},       {"/srv/../etc", false, false}, {"/srv/a/..", false, false},
      {"/..", false, false},       {"/tmp/..", false, false},  {"/a..b/..c", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_absolute_without_parent(c.path), c.absolute);
    EXPECT_EQ(is_guarded_path(c.path), c.guarded);
  }
}

TEST(RemoteAdminPaths, OctalModes) {
  for (const char* mode : {"755", "0755", "2775", "000", "7777"}) EXPECT_TRUE(is_octal_mode(mode)) << mode;
  // `07555` has five digits, `789` has digits above 7, and `755 ` fails because nothing is trimmed
  // first.
  for (const char* mode : {"75", "07555", "789", "75a", "+x", "755 ", "", "u+x"}) {
    EXPECT_FALSE(is_octal_mode(mode)) << mode;
  }
}

TEST(RemoteAdminPaths, JoinKeepsTheFolderAsGiven) {
  EXPECT_EQ(join_remote("/", ".velmar-trash"), "/.velmar-trash");
  EXPECT_EQ(join_remote("/srv/site", "a"), "/srv/site/a");
  // The folder's own trailing slash is kept, hence the double one; only the bare root above avoids
  // it.
  EXPECT_EQ(join_remote("/srv/site/", "a"), "/srv/site//a");
  EXPECT_EQ(join_remote("", "a"), "/a");
}

TEST(RemoteAdminOutput, TrimsUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const Case cases[] = {
      {"  \t\nrm: denied\r\n", "rm: denied"},
      {" \n \t ", ""},
      {"", ""},
      {"\u00a0\u2028x y\u3000\u0085", "x y"},
      {"\xff ok \xfe", "\xff ok \xfe"},  // stray bytes are not white
      {"é ", "é"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trim_white(c.text), c.trimmed);
  }
}

}  // namespace
}  // namespace velmar::remote::admin
