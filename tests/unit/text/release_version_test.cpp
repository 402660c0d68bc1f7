/*
 * Checks that a release version is read only in its full three-number form, with an optional
 * pre-release and build part.
 */
#include "text/release_version.hpp"

#include <gtest/gtest.h>

namespace velmar::text {
namespace {

TEST(ParseReleaseVersion, ReadsNumbersAndPreRelease) {
  auto plain = parse_release_version("1.4.0");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->major, 1u);
  EXPECT_EQ(plain->minor, 4u);
  EXPECT_EQ(plain->patch, 0u);
  EXPECT_FALSE(plain->pre_release);
  // The build part after the plus sign is accepted but does not become part of pre_release.
  auto pre = parse_release_version("99.0.12-rc.1+linux");
  ASSERT_TRUE(pre);
  EXPECT_EQ(pre->major, 99u);
  EXPECT_EQ(pre->patch, 12u);
  EXPECT_EQ(pre->pre_release, "rc.1");
}

TEST(ParseReleaseVersion, RefusesWhatIsNoVersion) {
  // The last text has the right shape, but its first number exceeds 64 bits and must be refused,
  // not wrapped.
  for (const char* text : {"", "1", "1.4", "1.4.0.1", "v1.4.0", "1.4.x", "1..0", " 1.4.0", "1.4.0-", "1.4.0-rc..1",
                           "1.4.0+", "1.-4.0", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_release_version(text)) << text;
  }
}

}  // namespace
}  // namespace velmar::text
