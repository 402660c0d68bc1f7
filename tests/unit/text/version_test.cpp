/*
 * Checks how version strings become lists of numbers and how two such lists compare. parse_version
 * splits at dots, trims white space, accepts one leading plus sign and puts 0 for a piece it
 * cannot read, so it always yields at least one number here. version_newer then works on those
 * lists.
 */
#include "text/version.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmar::text {
namespace {

using Numbers = std::vector<std::uint32_t>;

TEST(ParseVersion, ReadsEveryPieceAndCountsWhatIsNoNumberAsZero) {
  struct Case {
    std::string text;
    Numbers numbers;
  };
  const Case cases[] = {
      {"1.2.0", {1, 2, 0}},
      {"1..2", {1, 0, 2}},
      {"1.2.", {1, 2, 0}},
      {"", {0}},
      {"7", {7}},
      {" 3 . +4 ", {3, 4}},
      {"\xC2\xA0" "5\xE2\x80\x83", {5}},  // no-break space and em space are white space too
      {"-1.2", {0, 2}},
      {"+", {0}},
      {"++1", {0}},
      {"1 2.3", {0, 3}},
      {"a.7b.9", {0, 0, 9}},
      {"4294967295", {4294967295u}},
      {"4294967296.1", {0, 1}},
      {"007", {7}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_version(c.text), c.numbers) << c.text;
}

TEST(ParseVersion, NewerIsDecidedByTheFirstDifferencePaddingWithZeros) {
  struct Case {
    std::string candidate;
    std::string installed;
    bool newer;
  };
  // Pieces compare as numbers, so 1.10 beats 1.9. Padding makes 1.0 and 1.0.0 equal, hence neither
  // is newer, and "x" counts as 0.
  const Case cases[] = {
      {"1.0.1", "1.0", true},   {"1.0", "1.0.0", false}, {"1.0.0", "1.0", false}, {"1.10", "1.9", true},
      {"2", "10", false},       {"1.0.0", "1.0.0", false}, {"1.0.0", "0.9.9", true}, {"1.0.0", "x", true},
      {"", "0.0", false},       {"0.0.1", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(version_newer(parse_version(c.candidate), parse_version(c.installed)), c.newer)
        << c.candidate << " vs " << c.installed;
  }
}

}  // namespace
}  // namespace velmar::text
