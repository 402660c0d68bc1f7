// The readers of git's output, one view at a time, on the text the scripts print; cut outputs lose their last
// unfinished line.
#include "git/git_branches.hpp"
#include "git/git_commit.hpp"
#include "git/git_diff.hpp"
#include "git/git_log.hpp"
#include "git/git_output.hpp"
#include "git/git_status.hpp"
#include "runtime/command_error.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmar::git {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// Closes each section of a script's output on a line of its own, so a parser can split sections
// before it looks at their lines.
const std::string S(kGitSeparator);
// Byte 0x1f stands between the fields of one record. Subjects, names and refs can hold spaces, so
// a space could not part them.
const std::string U = "\x1f";

// Builds the output of a status call made without detail: root, last commit, an empty section
// where the detail numbers would stand, then the status lines. The two separators in a row are
// that empty section; dropping one would shift the file lines into the wrong place.
std::string status_output(const std::string& lines) {
  return "/srv/repo\n" + S + "\nabc1234 Subject\n" + S + "\n" + S + "\n" + lines;
}

// Each header is parsed alone, with no file lines after it. A vanished upstream keeps its name but
// counts 0 and 0, a detached HEAD gets a French label as its branch, and a repository without
// commits still gives the branch name, with unborn set.
TEST(GitStatusParser, BranchHeaders) {
  struct Case {
    const char* header;
    const char* branch;
    const char* upstream;
    int ahead;
    int behind;
    bool unborn;
  };
  const Case cases[] = {
      {"## main", "main", "", 0, 0, false},
      {"## main...origin/main", "main", "origin/main", 0, 0, false},
      {"## main...origin/main [ahead 2, behind 1]", "main", "origin/main", 2, 1, false},
      {"## main...origin/main [behind 3]", "main", "origin/main", 0, 3, false},
      {"## main...origin/main [gone]", "main", "origin/main", 0, 0, false},
      {"## HEAD (no branch)", "HEAD détachée", "", 0, 0, false},
      {"## No commits yet on main", "main", "", 0, 0, true},
  };
  for (const auto& c : cases) {
    // The two flags are, in order, whether the detail sections are present and whether the output
    // was cut by the cap.
    Json status = parse_status(status_output(std::string(c.header) + "\n"), false, false);
    EXPECT_EQ(status["branch"], c.branch) << c.header;
    EXPECT_EQ(status["upstream"], c.upstream) << c.header;
    EXPECT_EQ(status["ahead"], c.ahead) << c.header;
    EXPECT_EQ(status["behind"], c.behind) << c.header;
    EXPECT_EQ(status["unborn"], c.unborn) << c.header;
    EXPECT_EQ(status["root"], "/srv/repo");
    EXPECT_EQ(status["lastCommit"], "abc1234 Subject");
    // Without detail the time since the last fetch is unknown, which is told as null and not as 0.
    EXPECT_TRUE(status["fetchedAgo"].is_null());
  }
}

// The two letters of the code are the index state and the work tree state, in that order. MM
// therefore sets both flags while its kind is staged; untracked and conflicted files set neither
// flag.
TEST(GitStatusParser, FileLines) {
  struct Case {
    const char* line;
    const char* path;
    const char* code;
    const char* kind;
    bool staged;
    bool unstaged;
    const char* orig;  // nullptr: none
  };
  const Case cases[] = {
      {" M a.txt", "a.txt", " M", "modified", false, true, nullptr},
      {"MM a.txt", "a.txt", "MM", "staged", true, true, nullptr},
      {"R  a.txt -> b.txt", "b.txt", "R ", "staged", true, false, "a.txt"},
      {"?? new.txt", "new.txt", "??", "untracked", false, false, nullptr},
      {"UU c.txt", "c.txt", "UU", "conflicted", false, false, nullptr},
      {"?? \"with space.txt\"", "with space.txt", "??", "untracked", false, false, nullptr},
      {"?? \"q\\\"uote\"", "q\"uote", "??", "untracked", false, false, nullptr},
      {"?? \"a -> b\"", "a -> b", "??", "untracked", false, false, nullptr},
      {"R  old.txt -> \"new name.txt\"", "new name.txt", "R ", "staged", true, false, "old.txt"},
      {"R  \"o -> p\" -> \"q r\"", "q r", "R ", "staged", true, false, "o -> p"},
      {"?? \"t\\tn\\nb\\\\\\001\"", "t\tn\nb\\\x01", "??", "untracked", false, false, nullptr},
      {"A  -dash", "-dash", "A ", "staged", true, false, nullptr},
      {"?? caf\xc3\xa9", "caf\xc3\xa9", "??", "untracked", false, false, nullptr},
  };
  for (const auto& c : cases) {
    Json status = parse_status(status_output(std::string("## main\n") + c.line + "\n"), false, false);
    // An ASSERT, because the next line takes element 0 and would have nothing to refer to in an
    // empty list.
    ASSERT_EQ(status["files"].size(), 1u) << c.line;
    const Json& file = status["files"][0];
    EXPECT_EQ(file["path"], c.path) << c.line;
    EXPECT_EQ(file["code"], c.code) << c.line;
    EXPECT_EQ(file["kind"], c.kind) << c.line;
    EXPECT_EQ(file["staged"], c.staged) << c.line;
    EXPECT_EQ(file["unstaged"], c.unstaged) << c.line;
    // A default Json is null, so a file that was not renamed must carry a null origPath, not an
    // empty string.
    EXPECT_EQ(file["origPath"], c.orig ? Json(c.orig) : Json()) << c.line;
    EXPECT_TRUE(file["indexLines"].is_null());
  }
  // Lines that add nothing: three bytes, an empty quoted name, an unclosed quote, two spaces as letters.
  for (const char* line : {"?? ", "?? \"\"", "?? \"open", "   x"}) {
    EXPECT_TRUE(parse_status(status_output(std::string(line) + "\n"), false, false)["files"].empty()) << line;
  }
}

// One file can count twice: MM a adds to staged and to modified. So staged is 2 (MM, A), modified
// is 2 (MM, M in the second column), and UU counts as conflicted alone.
TEST(GitStatusParser, CountsAndOutsideAWorkTree) {
  Json status = parse_status(status_output("## main\nMM a\n M b\n?? c\nUU d\nA  e\n"), false, false);
  EXPECT_EQ(status["staged"], 2);
  EXPECT_EQ(status["modified"], 2);
  EXPECT_EQ(status["untracked"], 1);
  EXPECT_EQ(status["conflicted"], 1);
  // With no root in the output there is no repository to describe, and the whole answer is null,
  // with or without detail.
  EXPECT_TRUE(parse_status("", false, false).is_null());
  EXPECT_TRUE(parse_status(" \n", true, false).is_null());
}

TEST(GitStatusParser, Detail) {
  // With detail the third section holds the fetch time, the current time and the branch count, and
  // two NUL-ended numstat sections follow the status lines: work tree first, then index. The s
  // suffix keeps the NUL bytes, at which a plain literal would end.
  std::string output = "/srv/repo\n" + S + "\nabc Subj\n" + S + "\n100 160 3\n" + S + "\n## main\nMM \"a b\"\n?? n\n" +
                       S + "\n1\t2\ta b\0-\t-\tbin\0"s + S + "\n5\t0\ta b\0"s;
  Json status = parse_status(output, true, false);
  EXPECT_EQ(status["detail"], true);
  // The clock value minus the fetch time: 160 - 100 = 60 seconds.
  EXPECT_EQ(status["fetchedAgo"], 60);
  EXPECT_EQ(status["branchCount"], 3);
  const Json& file = status["files"][0];
  EXPECT_EQ(file["path"], "a b");
  // The status line quotes "a b" while the numstat record has the bare name, so the counts are
  // found only if the name is unquoted before the match.
  EXPECT_EQ(file["workLines"], (Json{{"added", 1}, {"removed", 2}, {"binary", false}}));
  EXPECT_EQ(file["indexLines"], (Json{{"added", 5}, {"removed", 0}, {"binary", false}}));
  // File n is untracked and has no numstat record, so its counts are null, not zero.
  EXPECT_TRUE(status["files"][1]["workLines"].is_null());
  // No fetch known, a fetch later than the clock, a count too large.
  const std::pair<const char*, Json> lines[] = {{"- 160 2", Json()}, {"200 160 2", Json(0)}};
  // A dash means no known fetch and gives null. For 200 160 the difference would be -40, and the
  // answer is held at 0.
  for (const auto& [line, ago] : lines) {
    std::string text = "/r\n" + S + "\n\n" + S + "\n" + line + "\n" + S + "\n## main\n" + S + "\n";
    EXPECT_EQ(parse_status(text, true, false)["fetchedAgo"], ago) << line;
  }
  // 4294967296 is 2^32, one more than 32 unsigned bits can hold; such a count is read as 0.
  std::string big = "/r\n" + S + "\n\n" + S + "\n1 2 4294967296\n" + S + "\n## main\n" + S + "\n";
  EXPECT_EQ(parse_status(big, true, false)["branchCount"], 0);
}

TEST(GitStatusParser, ACutLineIsNotAFile) {
  // The cap fell inside "src/main.c": the line read "src" would name a whole folder.
  Json status = parse_status(status_output("## main\n M a.txt\n M src"), false, true);
  // The last line has no newline and the cut flag is set, so M src is dropped and a.txt alone
  // remains.
  ASSERT_EQ(status["files"].size(), 1u);
  EXPECT_EQ(status["files"][0]["path"], "a.txt");
  // The same bytes without the cut flag give two files: a missing final newline matters only when
  // the cap was reached.
  EXPECT_EQ(parse_status(status_output("## main\n M a.txt\n M src"), false, false)["files"].size(), 2u);
  // A root cut short names no folder.
  EXPECT_TRUE(parse_status("/srv/rep", false, true).is_null());
}

// Anything that is not a well-formed count gives 0: a letter, a plus sign with no closing bracket,
// or 4294967296, which is past 32 bits. A gone upstream also counts as 0 and 0.
TEST(GitBranchParser, TrackingTexts) {
  struct Case {
    const char* track;
    std::uint32_t ahead;
    std::uint32_t behind;
  };
  const Case cases[] = {{"[ahead 3]", 3, 0},       {"[behind 2]", 0, 2},        {"[ahead 1, behind 2]", 1, 2},
                        {"[gone]", 0, 0},          {"", 0, 0},                  {"[ahead x]", 0, 0},
                        {"[ahead 4294967296]", 0, 0}, {"[ahead +7, behind 1", 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(parse_upstream_track(c.track), std::make_pair(c.ahead, c.behind)) << c.track;
  }
}

TEST(GitBranchParser, Lines) {
  // Six fields per line: current mark, full ref, short name, upstream, tracking text, date. The
  // full ref decides what is dropped: the remote's HEAD goes, while the local branch x/HEAD stays.
  // The shell's error line has no separators and is skipped.
  std::string output = " " + U + "refs/heads/main" + U + "main" + U + "origin/main" + U + "[ahead 1]" + U + "300\n" +
                       " " + U + "refs/remotes/origin/HEAD" + U + "origin/HEAD" + U + U + U + "400\n" +
                       " " + U + "refs/remotes/origin/main" + U + "origin/main" + U + U + U + "350\n" +
                       "*" + U + "refs/heads/x/HEAD" + U + "x/HEAD" + U + "o/gone" + U + "[gone]" + U + "bad\n" +
                       "cd: /nope: No such file or directory\n";
  Json branches = parse_branches(output, false);
  ASSERT_EQ(branches.size(), 3u);
  EXPECT_EQ(branches[0]["name"], "main");
  EXPECT_EQ(branches[0]["ahead"], 1);
  EXPECT_EQ(branches[0]["date"], 300);
  // Local branches come before remote ones whatever their dates: x/HEAD, whose unreadable date
  // became 0, stands ahead of origin/main with 350.
  EXPECT_EQ(branches[1]["name"], "x/HEAD");
  EXPECT_EQ(branches[1]["current"], true);
  EXPECT_EQ(branches[1]["gone"], true);
  EXPECT_EQ(branches[1]["date"], 0);
  EXPECT_EQ(branches[2]["name"], "origin/main");
  EXPECT_EQ(branches[2]["remote"], true);
  // Comparing the dumped text fixes the order of the keys as well as their values.
  EXPECT_EQ(branches[2].dump(),
            R"({"name":"origin/main","remote":true,"current":false,"upstream":"","ahead":0,"behind":0,"gone":false,"date":350})");
}

// Makes one six-field log record. The hash has the full 40 characters, 39 letters and the last
// digit of i, so records 1 and 2 differ while 1 and 11 would share a hash.
std::string log_line(int i, const std::string& refs = "") {
  std::string hash = std::string(39, 'a') + std::to_string(i % 10);
  return hash + U + "abc" + U + "subject " + std::to_string(i) + U + "Ann" + U + std::to_string(1000 + i) + U + refs + "\n";
}

TEST(GitLogParser, ASkipPastWhatGitCanCountStaysPastTheEnd) {
  // The largest 32-bit skip is lowered to 2147483647, the largest signed 32-bit value.
  EXPECT_NE(log_body("/r", 4294967295u).find(" --skip=2147483647 "), std::string::npos);
  // One commit more than a page of 50 is asked for; its presence tells that another page exists.
  EXPECT_NE(log_body("/r", 7).find("g log -n 51 --skip=7 "), std::string::npos);
}

TEST(GitLogParser, PagesAndLocalCommits) {
  // With 50 records the page is full and nothing follows; with 51 the extra one is not shown but
  // sets more.
  for (int count : {50, 51}) {
    std::string output;
    for (int i = 0; i < count; ++i) output += log_line(i);
    Json page = parse_log(output + S + "\n", false);
    EXPECT_EQ(page["commits"].size(), 50u) << count;
    EXPECT_EQ(page["more"], count == 51) << count;
  }
  // After the separator come the hashes of the commits that are local. The one listed ends in 1
  // and matches the first record, not the second. The two-field line between them is skipped
  // without stopping the parse.
  std::string output = log_line(1, " HEAD -> main ") + "bad" + U + "line\n" + log_line(2) + S + "\n" +
                       std::string(39, 'a') + "1\n";
  Json page = parse_log(output, false);
  ASSERT_EQ(page["commits"].size(), 2u);
  EXPECT_EQ(page["commits"][0]["refs"], "HEAD -> main");
  EXPECT_EQ(page["commits"][0]["local"], true);
  EXPECT_EQ(page["commits"][1]["local"], false);
  EXPECT_EQ(page["commits"][0]["date"], 1001);
  // Without the separator there is no list of local hashes, so no commit is marked local.
  EXPECT_EQ(parse_log(log_line(1), false)["commits"][0]["local"], false);
  // A date that is no number, or that has too many digits for 64 bits, becomes 0 and the commit is
  // kept.
  for (const char* date : {"x", "-", "99999999999999999999"}) {
    std::string line = "h" + U + "s" + U + "t" + U + "a" + U + date + U + "\n";
    EXPECT_EQ(parse_log(line, false)["commits"][0]["date"], 0) << date;
  }
}

TEST(GitCommitParser, Detail) {
  std::string hash(40, 'f');
  // The numstat records carry their length (8 + 8 bytes, then 5) because a plain literal would
  // stop at the first NUL. The last record has no path field and yields no file.
  std::string output = hash + U + "Ann" + U + "ann@x" + U + "-5\n" + S + "\n\n  Subject\n\n body\n  \n" + S + "\n" +
                       std::string("3\t0\ta\tb\0-\t-\tbin\0", 16) + std::string("1\t1\n\0", 5);
  Json detail = parse_commit_detail(output, false);
  EXPECT_EQ(detail["hash"], hash);
  // A negative date is a valid one, five seconds before 1970, and must not fall back to 0.
  EXPECT_EQ(detail["date"], -5);
  // Blank space around the message goes; the empty line and the indent inside it stay.
  EXPECT_EQ(detail["message"], "Subject\n\n body");
  ASSERT_EQ(detail["files"].size(), 2u);
  // Only the first two tabs part the fields, so a tab in the path belongs to the name.
  EXPECT_EQ(detail["files"][0]["path"], "a\tb");
  EXPECT_EQ(detail["files"][1]["lines"], (Json{{"added", 0}, {"removed", 0}, {"binary", true}}));
  // The first section must begin with a full hash. Nothing, a shell message, 39 characters and 65
  // characters are each refused with the same error.
  for (std::string bad : {std::string(""), std::string("sh: 1: cd: can't cd to /x\n"), std::string(39, 'a'),
                          std::string(64, 'b') + "z"}) {
    try {
      parse_commit_detail(bad + S + "\n" + S + "\n", false);
      // Reached only if no error was thrown, which would otherwise let the test pass unnoticed.
      ADD_FAILURE() << bad;
    } catch (const CommandError& error) {
      EXPECT_STREQ(error.what(), "Commit introuvable.");
    }
  }
  // A 64-character hash is accepted as well as a 40-character one, even with the sections after it
  // empty.
  EXPECT_EQ(parse_commit_detail(std::string(64, 'c') + S, false)["hash"], std::string(64, 'c'));
  try {
    // A symbolic name is refused before it can reach a command.
    check_commit_name("HEAD");
    ADD_FAILURE();
  } catch (const CommandError& error) {
    EXPECT_STREQ(error.what(), "Commit invalide.");
  }
}

TEST(GitCommitParser, NumstatCutAndCapped) {
  std::string records;
  // 201 records, one past the limit of 200 files that the next check expects.
  for (int i = 0; i < 201; ++i) records += "1\t0\tf" + std::to_string(i) + std::string(1, '\0');
  Json detail = parse_commit_detail(std::string(40, 'a') + "\n" + S + "\nm\n" + S + "\n" + records, false);
  EXPECT_EQ(detail["files"].size(), 200u);
  // An octal escape takes at most three digits, so \0003 is a NUL followed by the character 3. The
  // leading newlines are skipped, and the unfinished second record is dropped because the cut flag
  // is set.
  auto changes = parse_numstat("\n\n1\t2\tx\0003\t4\tlong/pa"sv, true);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].path, "x");
  EXPECT_EQ(parse_numstat("1\t2\tx\0003\t4\tlong/pa"sv, false).size(), 2u);
}

TEST(GitDiffParser, Lines) {
  std::string eight_hundred;
  for (int i = 0; i < 800; ++i) eight_hundred += "+line\r\n";
  Json diff = parse_diff(eight_hundred, false);
  EXPECT_EQ(diff["truncated"], false);
  // Each line shrinks from 7 bytes to 6 once its carriage return is gone, and the last newline is
  // dropped: 800 * 6 - 1 = 4799.
  EXPECT_EQ(diff["text"].get<std::string>().size(), 800u * 6 - 1);
  // One character after the 800th line already makes an 801st line, which sets truncated.
  EXPECT_EQ(parse_diff(eight_hundred + "x", false)["truncated"], true);
  EXPECT_EQ(parse_diff("", false), (Json{{"text", ""}, {"truncated", false}}));
  // A carriage return that is not followed by a newline is part of the text and stays.
  EXPECT_EQ(parse_diff("a\rb\n", false)["text"], "a\rb");
  // Cut by the output cap: whole lines only, and said to be cut.
  EXPECT_EQ(parse_diff("a\nb\npartial", true), (Json{{"text", "a\nb"}, {"truncated", true}}));
  try {
    // The names of the sides are compared exactly: a capital letter is enough for refusal.
    diff_body("/r", "p", "Index");
    ADD_FAILURE();
  } catch (const CommandError& error) {
    EXPECT_STREQ(error.what(), "Côté de diff inconnu.");
  }
  // The double dash keeps a file named -p from being read as an option. 801 lines are asked for,
  // one past the 800 shown, so that the parser can tell a longer diff.
  EXPECT_EQ(diff_body("/r", "-p", "untracked"),
            "cd '/r' || exit 1; g diff --no-index --no-ext-diff -- /dev/null '-p' 2>/dev/null | head -n 801");
}

}  // namespace
}  // namespace velmar::git
