// Output lines as hits: the cuts, the bound on one line, the line rules, and how a finished command ends.
#include "search/search_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmar::search {
namespace {

// Feeds all messages to one splitter, so text left over from one message is joined to the next.
// There is no final flush: text after the last newline never reaches the result. Each line is
// copied into a string because the callback only gets a view.
std::vector<std::string> split(const std::vector<std::string>& messages) {
  LineSplitter splitter;
  std::vector<std::string> lines;
  for (const auto& message : messages) {
    splitter.feed(message, [&](std::string_view line) { lines.emplace_back(line); });
  }
  return lines;
}

TEST(SearchLines, CutsWholeLinesAcrossMessages) {
  const std::string e_acute = "\xc3\xa9";
  struct Case {
    std::vector<std::string> messages;
    std::vector<std::string> lines;
  };
  // In the second row "a\r\n\r\n\nb\r\r\n" gives just "a" and "b": every carriage return before
  // the newline goes, even two in a row, and lines that are then empty are not reported.
  const std::vector<Case> cases = {
      {{"a\nb\n"}, {"a", "b"}},
      {{"a\r\n\r\n\nb\r\r\n"}, {"a", "b"}},
      {{"par", "tial\nrest"}, {"partial"}},  // text after the last feed waits, and is dropped at the end
      // A character split between two messages stays whole.
      {{"/x:1:caf\xc3", "\xa9\n"}, {"/x:1:caf" + e_acute}},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.messages), c.lines);
}

TEST(SearchLines, OneLongLineKeepsItsStartAndTheBufferStaysBounded) {
  const std::string start = "/big.min.js:1:";
  std::string chunk(1024 * 1024, 'x');
  std::vector<std::string> messages{start};
  // No chunk holds a newline, so all 200 belong to the one line opened by `start`. A splitter that
  // kept everything would hold the full 200 MiB before it could report.
  for (int i = 0; i < 200; ++i) messages.push_back(chunk);  // 200 MiB in all
  // The first newline closes the huge line. "/next:2:ok" must then come out whole, which shows
  // that dropping the excess does not swallow the line that follows.
  messages.push_back("tail\n/next:2:ok\n");
  LineSplitter splitter;
  std::vector<std::string> lines;
  for (const auto& message : messages) {
    splitter.feed(message, [&](std::string_view line) { lines.emplace_back(line); });
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), kLineByteLimit);
  EXPECT_TRUE(lines[0].starts_with(start + "xxx"));
  EXPECT_EQ(lines[1], "/next:2:ok");
  // A cut line is still a usable hit because path and number stand at its start. The text is then
  // cut a second time, to the shorter limit for hits; it is all ASCII here, so bytes and
  // characters count the same.
  auto hit = parse_content_line(lines[0]);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->text->size(), kHitTextLimit);
}

TEST(SearchLines, ContentLineRules) {
  const std::string e_acute = "\xc3\xa9";
  std::string long_text;
  // 500 two-byte characters make 1000 bytes. The expected text is 400 characters, or 800 bytes, so
  // the clip counts characters and cannot split one in half.
  for (int i = 0; i < 500; ++i) long_text += e_acute;
  std::string clipped;
  for (int i = 0; i < 400; ++i) clipped += e_acute;
  struct Case {
    std::string line;
    std::optional<SearchHit> hit;
  };
  // The number may carry one plus sign and must fit 64 bits without a sign: 18446744073709551615
  // is taken, one more is refused instead of wrapping round. The text may be empty, but the colon
  // before it must be there, so "/a:7:" is a hit and "/a:12" is not.
  const std::vector<Case> cases = {
      {"/srv/app/a.txt:12:key: value", SearchHit{"/srv/app/a.txt", 12, "key: value", false}},
      {"/a:+12:x", SearchHit{"/a", 12, "x", false}},
      {"/a:7:", SearchHit{"/a", 7, "", false}},
      {"/a:1:" + long_text, SearchHit{"/a", 1, clipped, false}},
      {"/a:18446744073709551615:x", SearchHit{"/a", 18446744073709551615ull, "x", false}},
      {"/a:18446744073709551616:x", std::nullopt},
      {"/a:-1:x", std::nullopt},
      {"/a:+:x", std::nullopt},
      {"/a:-:x", std::nullopt},
      {"/a:++1:x", std::nullopt},
      {"/a::x", std::nullopt},
      {"/a:1x:y", std::nullopt},
      {"/a:12", std::nullopt},
      {"no colon", std::nullopt},
      {"rel/a:1:x", std::nullopt},
      {"/a/./b:1:x", std::nullopt},
      {"/a/../b:1:x", std::nullopt},
      // A path with a colon is cut at it, and kept only when a number and a colon follow.
      {"/srv/c:d.txt:3:x", std::nullopt},
      {"/srv/c:4:d.txt:3:x", SearchHit{"/srv/c", 4, "d.txt:3:x", false}},
      // The path keeps the server's bytes (as listings carry them); the text is for reading.
      {"/l\xe9:1:caf\xe9", SearchHit{"/l\xee\x83\xa9", 1, "caf\xef\xbf\xbd", false}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_content_line(c.line), c.hit) << c.line;
}

TEST(SearchLines, NameLineRulesAndJson) {
  EXPECT_EQ(parse_name_line("/srv/a b"), (SearchHit{"/srv/a b", std::nullopt, std::nullopt, false}));
  // The length 4 keeps the NUL inside the last string. Built from the bare literal it would end at
  // "/a", which is a good path, and the row would test nothing.
  for (const std::string& bad : std::vector<std::string>{"srv/a", "/srv/./a", "/srv/..", std::string("/a\0b", 4)}) {
    EXPECT_FALSE(parse_name_line(bad)) << bad;
  }
  // The text of the JSON is compared, so member order counts too. A missing line or text is
  // written as null and not left out.
  EXPECT_EQ(Json(SearchHit{"/a", 3, "t", false}).dump(), R"({"path":"/a","line":3,"text":"t","isDir":false})");
  EXPECT_EQ(Json(SearchHit{"/d", std::nullopt, std::nullopt, true}).dump(),
            R"({"path":"/d","line":null,"text":null,"isDir":true})");
}

TEST(SearchLines, EndingDecision) {
  using E = CommandEnding;
  struct Case {
    bool registered;
    bool session_ended;
    std::optional<int> status;
    bool content;
    bool plain;
    std::uint64_t total;
    E ending;
  };
  // The rows fix an order of precedence. An unregistered search is cancelled even with status 0
  // and 3 hits; then a lost session wins, even with 5 hits. Status 127 is split by `content` and
  // `plain`. Another status above 1 fails only when nothing was found: 2 with no hit is failed, 2
  // with one hit is complete. No status on a live session counts as complete.
  const std::vector<Case> cases = {
      {false, false, 0, true, false, 3, E::cancelled},
      {false, true, std::nullopt, true, false, 0, E::cancelled},
      {true, true, std::nullopt, true, false, 5, E::lost},
      {true, false, 127, true, true, 0, E::no_grep},
      {true, false, 127, false, true, 0, E::walk},
      {true, false, 127, false, false, 0, E::no_tools},
      {true, false, 2, true, false, 0, E::failed},
      {true, false, 130, false, true, 0, E::failed},
      {true, false, 2, true, false, 1, E::complete},
      {true, false, 1, true, false, 0, E::complete},
      {true, false, 0, false, false, 0, E::complete},
      {true, false, std::nullopt, true, false, 0, E::complete},
  };
  for (const auto& c : cases) {
    // The values are given by position and three of the first five are followed by more bools, so
    // a change in the member order of `CommandOutcome` could compile and still mix up the flags.
    CommandOutcome outcome{c.registered, c.session_ended, c.status, c.content, c.plain, c.total};
    EXPECT_EQ(decide_ending(outcome), c.ending) << c.status.value_or(-1) << " content " << c.content;
  }
}

}  // namespace
}  // namespace velmar::search
