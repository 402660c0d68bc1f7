// The edit copy's local name, and which folder changes count as a save of it.
#include "edit/edit_names.hpp"

#include <gtest/gtest.h>

namespace velmar::edit {
namespace {

// The local name is the last component of the remote path, or `fichier` when that component is
// empty, a dot name, or holds a backslash, a colon or a control character. Spaces and accented
// letters are kept, as the last row shows.
TEST(EditLocalName, TheRemoteNameUnlessItCouldLeaveOrBeMisreadInItsFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"/srv/app/config.yml", "config.yml"},
      {"notes.txt", "notes.txt"},
      {"/srv/app/", "fichier"},
      {"", "fichier"},
      {"/srv/a\\b", "fichier"},
      {"/srv/c:d", "fichier"},
      {"/srv/..", "fichier"},
      {"/srv/.", "fichier"},
      {"/srv/a\nb", "fichier"},
      {"/srv/\x1b[31m", "fichier"},
      {"/srv/été .env", "été .env"},
  };
  for (const auto& [remote, local] : cases) EXPECT_EQ(local_copy_name(remote), local) << remote;
}

TEST(EditWake, OnlyTheCopysOwnNameOrALostQueue) {
  EXPECT_TRUE(wakes_edit_sync({"notes.txt", false}, "notes.txt"));
  // A lost queue names no file, but the copy's own change may be among what was lost, so it has to
  // count.
  EXPECT_TRUE(wakes_edit_sync({"", true}, "notes.txt"));
  for (const char* other : {"Notes.txt", ".notes.txt.swp", "notes.txt~", "4913", "notes.txt.tmp"}) {
    EXPECT_FALSE(wakes_edit_sync({other, false}, "notes.txt")) << other;
  }
}

}  // namespace
}  // namespace velmar::edit
