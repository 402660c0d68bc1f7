/*
 * Pins the JSON text of folder entries and file stats, and the rule for plain entry names. The
 * JSON is compared as dumped text, so a changed member order, spelling or omission fails as surely
 * as a wrong value. Names run through a table with one test per case.
 */
#include "text/entry_records.hpp"

#include <gtest/gtest.h>

namespace velmar::text {
namespace {

TEST(EntryInfoJson, AbsentOptionalsAreLeftOut) {
  EntryInfo entry{.name = "notes.txt", .is_dir = false, .size = 42};
  EXPECT_EQ(entry_info_json(entry).dump(), R"({"name":"notes.txt","is_dir":false,"size":42})");
}

TEST(EntryInfoJson, EveryMemberInRecordOrder) {
  // These values sit at the edges: the size is the largest 64-bit unsigned number, which a double
  // could not hold exactly, and the time is one day before 1970. The octal mode 040755 is written
  // in decimal, 16384 + 493 = 16877.
  EntryInfo entry{.name = "srv",
                  .is_dir = true,
                  .size = 18446744073709551615ULL,
                  .mode = 040755,
                  .owner = "root",
                  .group = "wheel",
                  .mtime = -86400};
  EXPECT_EQ(entry_info_json(entry).dump(),
            R"({"name":"srv","is_dir":true,"size":18446744073709551615,"mode":16877,)"
            R"("owner":"root","group":"wheel","mtime":-86400})");
}

// Each optional is left out on its own, while is_dir is written even when the entry never set it.
TEST(EntryInfoJson, ListKeepsOrderAndSomeOptionals) {
  std::vector<EntryInfo> entries{{.name = "b", .is_dir = true, .size = 0, .mtime = 5},
                                 {.name = "a", .size = 1, .group = "staff"}};
  EXPECT_EQ(entry_list_json(entries).dump(),
            R"([{"name":"b","is_dir":true,"size":0,"mtime":5},{"name":"a","is_dir":false,"size":1,"group":"staff"}])");
  EXPECT_EQ(entry_list_json({}).dump(), "[]");
}

// Unlike an entry, a stat keeps its zero values, and it spells the folder flag isDir.
TEST(EntryStatJson, AlwaysFourMembersInOrder) {
  EXPECT_EQ(entry_stat_json(EntryStat{}).dump(), R"({"exists":false,"isDir":false,"size":0,"mtime":0})");
  EXPECT_EQ(entry_stat_json(EntryStat{true, true, 4096, 1700000000}).dump(),
            R"({"exists":true,"isDir":true,"size":4096,"mtime":1700000000})");
}

struct NameCase {
  const char* name;
  bool plain;
};

class PlainEntryName : public ::testing::TestWithParam<NameCase> {};

TEST_P(PlainEntryName, Decides) {
  EXPECT_EQ(is_plain_entry_name(GetParam().name), GetParam().plain) << GetParam().name;
}

// Dots are refused only as the whole name "." or "..", so "..." and "..a" pass. The bytes C2 85
// and C2 9F encode control characters U+0085 and U+009F, while C2 A0, just above that range, is
// accepted.
INSTANTIATE_TEST_SUITE_P(Names, PlainEntryName,
                         ::testing::Values(NameCase{"", false}, NameCase{".", false}, NameCase{"..", false},
                                           NameCase{"a/b", false}, NameCase{"a\\b", false}, NameCase{"/", false},
                                           NameCase{"tab\there", false}, NameCase{"line\n", false},
                                           NameCase{"del\x7F", false}, NameCase{"nel\xC2\x85", false},
                                           NameCase{"\xC2\x9F", false}, NameCase{"...", true},
                                           NameCase{"..a", true}, NameCase{".hidden", true},
                                           NameCase{"a..b", true}, NameCase{"with space", true},
                                           NameCase{"\xC3\xA9", true}, NameCase{"nbsp\xC2\xA0", true},
                                           NameCase{"c:*?", true}, NameCase{"x.json", true}));

}  // namespace
}  // namespace velmar::text
