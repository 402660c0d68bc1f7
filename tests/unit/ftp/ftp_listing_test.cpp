/*
 * Checks how FTP directory listings become entries, from a single line up to whole data and data
 * arriving in pieces. Lines may be in Unix form, DOS form or as a list of facts; a line that fits
 * none of them, or whose entry is refused, gives nothing and does not fail the listing. The
 * current time is passed in, since a Unix line with a clock time carries no year and its year is
 * worked out from that moment. Whole-data tests then cover name bytes, the limits and the sort
 * order.
 */
#include "ftp/listing_parser.hpp"
#include "text/text_codec.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace velmar::ftp {
namespace {

// Seconds since the epoch for a date written as people write it. `tm` counts years from 1900 and
// months from 0, so June 2024 becomes 124 and 5. `timegm` reads the parts as UTC, which keeps the
// expected values the same in whatever time zone the tests run.
std::int64_t utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  return static_cast<std::int64_t>(timegm(&parts));
}

struct Expected {
  std::string name;
  bool is_dir;
  std::uint64_t size;
  std::uint32_t mode;
  std::int64_t mtime;
};

// One line, the moment it is read at, and the entry it must give. An empty `entry` means the line
// must give nothing.
struct Case {
  const char* what;
  std::string line;
  std::int64_t now;
  std::optional<Expected> entry;
};

// Noon on 15 June 2024 plus 180 days is noon on 12 December, which is why the two edge rows differ
// only in 12:00 and 12:01: the first keeps 2024, the second falls back to 2023.
const std::int64_t kJune2024 = utc(2024, 6, 15, 12, 0);
const std::int64_t kJanuary2025 = utc(2025, 1, 2, 8, 0);
const std::int64_t kMarch2025 = utc(2025, 3, 10, 8, 0);

TEST(FtpListingLine, ReadsEachFormOrGivesNothing) {
  // Modes are octal except 511, which is 0777 in decimal. In `rwsr-Sr-t` the groups give 7, 4 and
  // 5, so 0745: the small letters include the execute bit and the capitals do not. DOS lines carry
  // no permissions and get 0777. Their two-digit years turn at 70, so 69 is 2069 and 70 is 1970,
  // and 12:00AM is hour 0 while 12:00PM is hour 12.
  const std::vector<Case> cases = {
      {"unix folder with a year", "drwxr-xr-x    2 ftp      ftp          4096 Jan 05 2020 docs", kJune2024,
       Expected{"docs", true, 4096, 0755, utc(2020, 1, 5)}},
      {"unix file with a time: this year", "-rw-r--r-- 1 u g 7 Mar 1 10:30 notes.txt", kJune2024,
       Expected{"notes.txt", false, 7, 0644, utc(2024, 3, 1, 10, 30)}},
      {"link: the name before the arrow, never a folder", "lrwxrwxrwx 1 u g 7 Jan 05 2020 cur -> /var/x", kJune2024,
       Expected{"cur", false, 7, 511, utc(2020, 1, 5)}},
      {"s and t count as execute, S and T do not", "-rwsr-Sr-t 1 u g 0 Jan 05 2020 f", kJune2024,
       Expected{"f", false, 0, 0745, utc(2020, 1, 5)}},
      {"T alone", "drwxrwxrwT 1 u g 0 Jan 05 2020 t", kJune2024, Expected{"t", true, 0, 0776, utc(2020, 1, 5)}},
      {"spaces inside a name stay", "-rw-r--r-- 1 u g 3 Jan 05 2020 a  b ", kJune2024,
       Expected{"a  b ", false, 3, 0644, utc(2020, 1, 5)}},
      {"character device", "crw-rw-rw- 1 root root 0 Jan 05 2020 null", kJune2024, std::nullopt},
      {"block device", "brw-rw---- 1 root disk 0 Jan 05 2020 sda", kJune2024, std::nullopt},
      {"pipe", "prw-r--r-- 1 u g 0 Jan 05 2020 fifo", kJune2024, std::nullopt},
      {"socket", "srwxr-xr-x 1 u g 0 Jan 05 2020 sock", kJune2024, std::nullopt},
      {"an ACL mark after the nine letters", "-rw-r--r--+ 1 u g 0 Jan 05 2020 acl", kJune2024, std::nullopt},
      {"a month that is not English", "-rw-r--r-- 1 u g 1 Mai 05 2020 x", kJune2024, std::nullopt},
      {"full English month name", "-rw-r--r-- 1 u g 1 january 05 2020 x", kJune2024,
       Expected{"x", false, 1, 0644, utc(2020, 1, 5)}},
      {"before 1970 is the epoch", "-rw-r--r-- 1 u g 1 Jan 05 1960 old", kJune2024,
       Expected{"old", false, 1, 0644, 0}},
      {"exactly 180 days ahead keeps the year", "-rw-r--r-- 1 u g 1 Dec 12 12:00 edge", kJune2024,
       Expected{"edge", false, 1, 0644, utc(2024, 12, 12, 12, 0)}},
      {"past 180 days ahead is last year", "-rw-r--r-- 1 u g 1 Dec 12 12:01 edge", kJune2024,
       Expected{"edge", false, 1, 0644, utc(2023, 12, 12, 12, 1)}},
      {"late December seen in January", "-rw-r--r-- 1 u g 1 Dec 30 10:00 old", kJanuary2025,
       Expected{"old", false, 1, 0644, utc(2024, 12, 30, 10, 0)}},
      {"29 February in a leap year", "-rw-r--r-- 1 u g 1 Feb 29 10:00 leap", kJune2024,
       Expected{"leap", false, 1, 0644, utc(2024, 2, 29, 10, 0)}},
      {"29 February outside a leap year", "-rw-r--r-- 1 u g 1 Feb 29 10:00 leap", kMarch2025, std::nullopt},
      {"29 February of a year that has none", "-rw-r--r-- 1 u g 1 Feb 29 2023 leap", kJune2024, std::nullopt},
      {"dos folder", "01-05-20  03:04PM       <DIR>          Folder", kJune2024,
       Expected{"Folder", true, 0, 511, utc(2020, 1, 5, 15, 4)}},
      {"dos size with commas", "01-05-20  03:04AM             1,234 file.txt", kJune2024,
       Expected{"file.txt", false, 1234, 511, utc(2020, 1, 5, 3, 4)}},
      {"dos time without a blank before PM", "12-31-69 12:00AM 5 x", kJune2024,
       Expected{"x", false, 5, 511, utc(2069, 12, 31, 0, 0)}},
      {"dos year 70 is 1970", "01-01-70 12:00PM 5 y", kJune2024, Expected{"y", false, 5, 511, utc(1970, 1, 1, 12)}},
      {"dos four-digit year", "01-05-2020  03:04PM  12 f", kJune2024, std::nullopt},
      {"facts of a file", "type=file;size=12;modify=20200105101112;unix.mode=0644; name.txt", kJune2024,
       Expected{"name.txt", false, 12, 0644, utc(2020, 1, 5, 10, 11, 12)}},
      {"facts of a folder, any case, a fraction", "Type=DIR;Modify=20200105101112.5;UNIX.mode=755; sub", kJune2024,
       Expected{"sub", true, 0, 0755, utc(2020, 1, 5, 10, 11, 12)}},
      {"facts of a link", "type=link;size=3; ln", kJune2024, Expected{"ln", false, 3, 0, 0}},
      {"missing facts: a file of size 0, mode 0, mtime 0", "perm=r; bare", kJune2024, Expected{"bare", false, 0, 0, 0}},
      {"another type gives nothing", "type=OS.unix=slink:/x; odd", kJune2024, std::nullopt},
      {"the current folder of a fact listing", "type=cdir;modify=20200105101112; .", kJune2024, std::nullopt},
      {"total line", "total 12", kJune2024, std::nullopt},
      {"dot dot", "drwxr-xr-x 2 u g 4096 Jan 05 2020 ..", kJune2024, std::nullopt},
      {"a slash in the name", "-rw-r--r-- 1 u g 1 Jan 05 2020 a/b", kJune2024, std::nullopt},
      {"a backslash in the name", "-rw-r--r-- 1 u g 1 Jan 05 2020 a\\b", kJune2024, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto entry = entry_from_listing_line(c.line, c.now);
    // Must stop the test on a mismatch, because the lines below read both optionals.
    ASSERT_EQ(entry.has_value(), c.entry.has_value()) << c.line;
    if (!entry) continue;
    EXPECT_EQ(entry->name, c.entry->name);
    EXPECT_EQ(entry->is_dir, c.entry->is_dir);
    EXPECT_EQ(entry->size, c.entry->size);
    EXPECT_EQ(entry->mode, c.entry->mode);
    EXPECT_EQ(entry->mtime, c.entry->mtime);
    // Owner and group stay empty even for Unix lines, which do show them.
    EXPECT_FALSE(entry->owner.has_value());
    EXPECT_FALSE(entry->group.has_value());
  }
}

// A link has a kind of its own, even when its target is a folder, so a recursive removal can tell
// it from a folder to go into. DOS folders get the same kind as Unix ones.
TEST(FtpListingLine, KindsForTheRecursiveRemoval) {
  EXPECT_EQ(listing_entry("drwxr-xr-x 2 u g 1 Jan 05 2020 d", kJune2024)->kind, ListingKind::folder);
  EXPECT_EQ(listing_entry("lrwxrwxrwx 1 u g 1 Jan 05 2020 l -> d", kJune2024)->kind, ListingKind::link);
  EXPECT_EQ(listing_entry("-rw-r--r-- 1 u g 1 Jan 05 2020 f", kJune2024)->kind, ListingKind::file);
  EXPECT_EQ(listing_entry("01-05-20  03:04PM  <DIR>  D", kJune2024)->kind, ListingKind::folder);
}

// Names keep their bytes: one that is not UTF-8 reads on the page through the codec and never as another name
// (a real U+FFFD beside it stays itself); the commands get the bytes back.
TEST(FtpListingData, NamesKeepTheirBytes) {
  // Line ends are mixed on purpose, CRLF and bare LF with blank lines between, and each byte that
  // is not valid UTF-8 stands for a name in an older encoding.
  const std::string data =
      "total 2\r\n-rw-r--r-- 1 u g 1 Jan 05 2020 caf\xe9.txt\r\n\r\n\n-rw-r--r-- 1 u g 1 Jan 05 2020 caf\xEF\xBF\xBD.txt\r\n"
      "drwxr-xr-x 2 u g 1 Jan 05 2020 d\xE9j\xE0\n"
      "lrwxrwxrwx 1 u g 1 Jan 05 2020 l\xFF -> /x\xFE\n"
      // Characters of the raw-byte range in a name of its own would read as other bytes: left out.
      "-rw-r--r-- 1 u g 1 Jan 05 2020 private\xEE\x83\xA9\n";
  auto entries = listing_entries(data, kJune2024);
  // Five lines describe entries and four remain: the last name already holds U+E0E9, which the
  // codec would turn back into the single byte E9, the name of a different file.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name_bytes, "caf\xE9.txt");
  EXPECT_EQ(entries[0].info.name, "caf\xEE\x83\xA9.txt");  // U+E0E9
  EXPECT_EQ(entries[1].name_bytes, "caf\xEF\xBF\xBD.txt");
  EXPECT_EQ(entries[1].info.name, "caf\xEF\xBF\xBD.txt");
  EXPECT_EQ(entries[2].name_bytes, "d\xE9j\xE0");
  EXPECT_EQ(entries[2].kind, ListingKind::folder);
  EXPECT_EQ(entries[3].name_bytes, "l\xFF");
  // The round trip commands depend on: encoding the displayed name must give back exactly the
  // bytes the server sent.
  for (const auto& entry : entries) EXPECT_EQ(text::encode_text(entry.info.name), entry.name_bytes);

  auto sorted = entries_from_listing(data, kJune2024);
  ASSERT_EQ(sorted.size(), 4u);
  // The folder comes first although it was third in the data; its bytes E9 and E0 show as U+E0E9
  // and U+E0E0.
  EXPECT_EQ(sorted[0].name, "d\xEE\x83\xA9j\xEE\x83\xA0");
}

// Pieces cut anywhere (inside a line, between CR and LF, inside a character) read as the whole data does.
TEST(FtpListingData, PiecesCutAnywhereReadAsTheWhole) {
  // The last line has no line end, so its entry can come only from `finish`, which has to read
  // what is left over.
  const std::string data =
      "total 2\r\n-rw-r--r-- 1 u g 7 Jan 05 2020 caf\xc3\xa9\r\ndrwxr-xr-x 2 u g 1 Jan 05 2020 d\r\n"
      "-rw-r--r-- 1 u g 5 Jan 05 2020 last";
  const auto whole = listing_entries(data, kJune2024);
  ASSERT_EQ(whole.size(), 3u);
  // Runs up to and including the full length, so the first and last rounds also feed an empty
  // piece.
  for (std::size_t cut = 0; cut <= data.size(); ++cut) {
    SCOPED_TRACE(cut);
    ListingReader reader(kJune2024);
    reader.add(std::string_view(data).substr(0, cut));
    reader.add(std::string_view(data).substr(cut));
    const auto pieces = reader.finish();
    ASSERT_EQ(pieces.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(pieces[i].name_bytes, whole[i].name_bytes);
  }
}

// Past either limit the listing is given up with the SFTP listing's text: the entries the lines give (not the lines
// no form reads), and every byte of the data.
TEST(FtpListingData, TheCapsGiveUpWithTheSftpText) {
  const std::string three = "total 3\r\n-rw-r--r-- 1 u g 1 Jan 05 2020 a\r\n-rw-r--r-- 1 u g 1 Jan 05 2020 b\r\n"
                            "-rw-r--r-- 1 u g 1 Jan 05 2020 c\r\n";
  // The entry limit is inclusive: three entries pass a limit of 3. The `total` line is not
  // counted, or there would be four.
  EXPECT_EQ(listing_entries(three, kJune2024, ListingLimits{3, 1u << 20}).size(), 3u);
  // Gives the text of the FtpError, or an empty string when the listing was read within its
  // limits.
  auto failure = [&](ListingLimits limits) -> std::string {
    try {
      listing_entries(three, kJune2024, limits);
    } catch (const FtpError& error) {
      return error.what();
    }
    return "";
  };
  // The text is built from the limits in force: 2 entries, and 1u << 20 bytes shown as 1 Mio.
  EXPECT_EQ(failure(ListingLimits{2, 1u << 20}),
            "Limit exceeded: dossier trop grand (plus de 2 entrées ou de 1 Mio de noms), liste abandonnée");
  EXPECT_EQ(failure(ListingLimits{}), "");
  EXPECT_EQ(failure(ListingLimits{10, three.size()}), "");
  // Ten entries are allowed here, so only the byte limit can fail. It is inclusive too: the exact
  // size passed above, and one byte less is too little.
  EXPECT_NE(failure(ListingLimits{10, three.size() - 1}), "");
  // The byte limit holds for data that never ends a line.
  ListingReader reader(kJune2024, ListingLimits{10, 64});
  // 64 bytes just fit. The next one throws from `add` itself, without waiting for a line end or
  // for `finish`, so what the reader holds stays bounded.
  reader.add(std::string(64, 'x'));
  EXPECT_THROW(reader.add("x"), FtpError);
}

// Twenty entries and twenty-one take the same order: folders, then name bytes, the shorter name first.
TEST(FtpListingData, SameOrderAtTwentyAndTwentyOne) {
  for (int count : {20, 21}) {
    SCOPED_TRACE(count);
    std::vector<std::string> names = {"a", "B", "ab", "zz"};
    // Fills up to one short of `count`, the folder added below being the last. For 20 that is f104
    // to f118, 15 names beside the four fixed ones; starting from 100 keeps the numbers at three
    // digits.
    for (int i = static_cast<int>(names.size()); i < count - 1; ++i) names.push_back(fmt::format("f{}", 100 + i));
    std::string data;
    for (const auto& name : names) data += "-rw-r--r-- 1 u g 1 Jan 05 2020 " + name + "\r\n";
    data += "drwxr-xr-x 2 u g 1 Jan 05 2020 zdir\r\n";
    auto entries = entries_from_listing(data, kJune2024);
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(entries[0].name, "zdir");
    // Order goes by byte value, not by alphabet: `B` is 0x42 and `a` is 0x61, so the capital comes
    // first.
    EXPECT_EQ(entries[1].name, "B");
    EXPECT_EQ(entries[2].name, "a");
    EXPECT_EQ(entries[3].name, "ab");
    EXPECT_EQ(entries.back().name, "zz");
  }
}

}  // namespace
}  // namespace velmar::ftp
