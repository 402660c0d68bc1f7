/*
 * Checks how an update feed becomes a release and how release versions are ordered. The feed tests
 * pass JSON text to the reader and look at the members it returns or at the exact message it
 * throws. The version tests parse pairs and compare them in both directions.
 */
#include "platform/updater/update_feed.hpp"

#include <gtest/gtest.h>

namespace velmar::platform {
namespace {

// A complete feed with no trailing space; the size-limit test pads it and relies on it still being
// valid JSON.
constexpr std::string_view kGoodFeed =
    R"({"version":"1.5.0","notes":"Corrections","pub_date":"2026-12-01T10:00:00Z",)"
    R"("platforms":{"linux-x86_64":{"url":"https://releases.example/velmar-1.5.0","signature":"c2ln"}}})";

TEST(UpdateFeed, ReadsEveryMember) {
  UpdateRelease release = read_update_feed(kGoodFeed);
  EXPECT_EQ(release.version, "1.5.0");
  EXPECT_EQ(release.parsed_version.minor, 5u);
  EXPECT_EQ(release.notes, "Corrections");
  EXPECT_EQ(release.pub_date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(release.url, "https://releases.example/velmar-1.5.0");
  EXPECT_EQ(release.signature, "c2ln");
}

// A null `notes` and a missing `pub_date` both read as an empty string, so callers need not tell
// the two apart.
TEST(UpdateFeed, NotesAndDateMayBeAbsentOrNull) {
  UpdateRelease release = read_update_feed(
      R"({"version":"2.0.0","notes":null,"platforms":{"linux-x86_64":{"url":"https://r/v","signature":"s"}}})");
  EXPECT_EQ(release.notes, "");
  EXPECT_EQ(release.pub_date, "");
}

TEST(UpdateFeed, RefusalTable) {
  struct Case {
    std::string feed;
    const char* error;
  };
  // Wraps one linux-x86_64 entry in an otherwise valid feed, so the entry is the only thing left
  // to refuse.
  auto platform = [](std::string entry) {
    return R"({"version":"1.5.0","platforms":{"linux-x86_64":)" + entry + "}}";
  };
  // Some rows also fix the order of the checks. With an empty `platforms`, a bad version or bad
  // `notes` is still reported before the missing platform, and the oversized feed of spaces is
  // refused for its size, not for being invalid JSON.
  const std::vector<Case> cases{
      {R"({"version":15,"platforms":{}})",
       "flux de mise à jour illisible : `version` : invalid type: integer `15`, expected a string"},
      {R"({"version":"1.5","platforms":{}})", "flux de mise à jour illisible : version « 1.5 » invalide"},
      {R"({"platforms":{}})", "flux de mise à jour illisible : missing field `version`"},
      {R"({"version":"1.5.0","platforms":[]})",
       "flux de mise à jour illisible : `platforms` : un objet est attendu, pas sequence"},
      {R"({"version":"1.5.0","platforms":{"darwin-aarch64":{}}})",
       "flux de mise à jour illisible : aucune version pour linux-x86_64"},
      {platform(R"({"url":"http://releases.example/v","signature":"s"})"),
       "flux de mise à jour illisible : linux-x86_64 : adresse refusée, https seulement : http://releases.example/v"},
      {platform(R"({"url":"https://releases.example/v"})"),
       "flux de mise à jour illisible : linux-x86_64 : missing field `signature`"},
      {platform(R"({"url":"https://releases.example/v","signature":""})"),
       "flux de mise à jour illisible : linux-x86_64 : signature vide"},
      {platform(R"({"url":"https://releases.example/v","signature":7})"),
       "flux de mise à jour illisible : linux-x86_64 : `signature` : invalid type: integer `7`, expected a string"},
      {R"({"version":"1.5.0","notes":["a"],"platforms":{}})",
       "flux de mise à jour illisible : `notes` : invalid type: sequence, expected a string"},
      {"[1]", "flux de mise à jour illisible : un objet est attendu, pas sequence"},
      {"{", "flux de mise à jour illisible : ce n'est pas du JSON"},
      {std::string(kUpdateFeedLimit + 1, ' '), "flux de mise à jour illisible : plus de 1048576 octets"},
  };
  for (const auto& test_case : cases) {
    // Cut short because the last row is over a mebibyte of spaces.
    SCOPED_TRACE(test_case.feed.substr(0, 120));
    try {
      read_update_feed(test_case.feed);
      // Not fatal, so the remaining rows still run when one feed is wrongly accepted.
      ADD_FAILURE() << "read";
    } catch (const std::exception& error) {
      EXPECT_EQ(std::string(error.what()), test_case.error);
    }
  }
}

TEST(UpdateFeed, FeedOfExactlyTheLimitIsRead) {
  std::string feed(kGoodFeed);
  // Trailing spaces are valid JSON whitespace, so this brings the feed to the limit without
  // changing its meaning. Together with the limit + 1 row above it pins the boundary.
  feed.append(kUpdateFeedLimit - feed.size(), ' ');
  EXPECT_EQ(read_update_feed(feed).version, "1.5.0");
}

TEST(ReleaseVersions, PrecedenceTable) {
  struct Case {
    const char* older;
    const char* newer;
  };
  // Numbers compare as numbers, so 1.4.9 < 1.10.0 and rc.2 < rc.10. A pre-release comes before its
  // release, a numeric identifier before a word, and a shorter identifier list before a longer one
  // with the same start.
  const std::vector<Case> cases{{"1.4.0", "1.4.1"},         {"1.4.9", "1.10.0"},        {"1.9.9", "2.0.0"},
                                {"2.0.0-rc.1", "2.0.0"},     {"2.0.0-alpha", "2.0.0-beta"}, {"2.0.0-rc.2", "2.0.0-rc.10"},
                                {"2.0.0-1", "2.0.0-alpha"},  {"2.0.0-rc", "2.0.0-rc.1"}};
  for (const auto& test_case : cases) {
    SCOPED_TRACE(std::string(test_case.older) + " < " + test_case.newer);
    auto older = text::parse_release_version(test_case.older);
    auto newer = text::parse_release_version(test_case.newer);
    // Must stop the test here, since the lines below dereference both results.
    ASSERT_TRUE(older && newer);
    EXPECT_LT(compare_versions(*older, *newer), 0);
    EXPECT_GT(compare_versions(*newer, *older), 0);
    EXPECT_EQ(compare_versions(*newer, *newer), 0);
  }
  // Build metadata after the plus sign takes no part in the order.
  EXPECT_EQ(compare_versions(*text::parse_release_version("1.4.0+build.7"), *text::parse_release_version("1.4.0")), 0);
}

}  // namespace
}  // namespace velmar::platform
