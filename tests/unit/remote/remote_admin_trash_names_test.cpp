// Stored names of the remote trash: how they are made and read back.
#include "remote/remote_trash_names.hpp"

#include <gtest/gtest.h>

namespace velmar::remote::admin {
namespace {

// Pins the `seconds-name` form of trashed entries in both directions, along with the clock value
// it starts from, the folder that holds it and the reading of size figures.
TEST(RemoteTrashNames, ReadBack) {
  struct Case {
    const char* stored;
    std::uint64_t at;
    const char* name;
  };
  // The first hyphen splits, so `my-file.txt` keeps its own. A prefix that is no number, or
  // exceeds 64 bits, gives time 0 but is still cut off: `notes-24.txt` reads as `24.txt`.
  const Case cases[] = {
      {"42-a.txt", 42, "a.txt"},
      {"42-my-file.txt", 42, "my-file.txt"},
      {"notes.txt", 0, "notes.txt"},
      {"notes-24.txt", 0, "24.txt"},
      {"-x", 0, "x"},
      {"+5-x", 5, "x"},
      {"+-x", 0, "x"},
      {"18446744073709551615-max", 18446744073709551615u, "max"},
      {"18446744073709551616-over", 0, "over"},
      {"99999999999999999999-x", 0, "x"},
      {"42-", 42, ""},
      {"4 2-x", 0, "x"},
      {"007-bond", 7, "bond"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    auto read = read_trash_name(c.stored);
    EXPECT_EQ(read.at, c.at);
    EXPECT_EQ(read.name, c.name);
  }
}

TEST(RemoteTrashNames, StoredNameAndClock) {
  using namespace std::chrono;
  EXPECT_EQ(stored_trash_name(1700000000, "report.pdf"), "1700000000-report.pdf");
  EXPECT_EQ(stored_trash_name(0, "x-y"), "0-x-y");
  // Part seconds are cut, not rounded, and a time before the epoch gives 0 instead of wrapping.
  EXPECT_EQ(trash_seconds(system_clock::time_point(milliseconds(1999))), 1u);
  EXPECT_EQ(trash_seconds(system_clock::time_point(seconds(-5))), 0u);
  EXPECT_EQ(trash_folder_of("/"), "/.velmar-trash");
  EXPECT_EQ(trash_folder_of("/srv/l'été"), "/srv/l'été/.velmar-trash");
}

TEST(RemoteTrashNames, NumbersOfDu) {
  EXPECT_EQ(read_trash_number("12"), 12u);
  EXPECT_EQ(read_trash_number("+12"), 12u);
  // The whole text must be a number: `12K` gives 0, not 12.
  for (const char* text : {"", "+", "-", "12K", "-3", "1 2", "du: cannot"}) EXPECT_EQ(read_trash_number(text), 0u);
}

}  // namespace
}  // namespace velmar::remote::admin
