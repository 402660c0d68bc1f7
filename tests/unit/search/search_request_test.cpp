// The start checks, the ids, and the server command line as dash and bash
// really read it: every argument arrives as one word, unchanged.
#include "runtime/command_error.hpp"
#include "search/search_lines.hpp"
#include "search/search_request.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace velmar::search {
namespace {

namespace fs = std::filesystem;

// Gives the message of the first check that throws, or an empty string when both pass. The default
// pattern is a valid one, so a call with a root alone shows only faults of the root.
std::string check_error(std::string_view root, std::string_view pattern = "x") {
  try {
    check_search_root(root);
    check_search_pattern(pattern);
  } catch (const CommandError& error) {
    return error.what();
  }
  return {};
}

TEST(SearchRequest, ChecksRootThenPattern) {
  const std::string invalid = "Chemin de recherche invalide.";
  const std::string control = "Chemin de recherche invalide (caractère de contrôle).";
  struct Case {
    std::string root;
    std::string pattern;
    std::string error;
  };
  // Components are compared whole: "..old" and "..." are ordinary names, while ".." and "." are
  // refused wherever they stand. The order of the checks shows in two rows: "rel\tative" is
  // reported as not absolute before its tab is looked at, and "srv" with an empty pattern reports
  // the root. U+0085 takes two bytes in UTF-8, so control characters beyond ASCII count as well.
  const std::vector<Case> cases = {
      {"/", "x", ""},
      {"/srv//app/", "x", ""},
      {"/srv/..old/...", "x", ""},
      {"", "x", invalid},
      {"srv", "x", invalid},
      {"/srv/../etc", "x", invalid},
      {"/srv/..", "x", invalid},
      // Every hit under a "." component would fail the path test of the hits.
      {"/srv/./app", "x", invalid},
      {"/srv/.", "x", invalid},
      {"/srv/a\tb", "x", control},
      {"/srv/a\u0085b", "x", control},
      {"/srv/a\x7f", "x", control},
      {"rel\tative", "x", invalid},
      {"/srv", "", "Motif vide."},
      {"srv", "", invalid},
  };
  for (const auto& c : cases) EXPECT_EQ(check_error(c.root, c.pattern), c.error) << c.root;
}

TEST(SearchRequest, IdsFollowEachOtherAndFtpIdsAreByPrefix) {
  auto number = [](const std::string& id) { return std::stoull(id.substr(std::string("search-").size())); };
  const std::string first = next_search_id();
  ASSERT_TRUE(first.starts_with("search-"));
  // Only the step between two ids is tested, not a fixed start, since other tests in the same
  // process may have taken ids before.
  EXPECT_EQ(number(next_search_id()), number(first) + 1);
  for (auto [id, ftp] : std::vector<std::pair<std::string, bool>>{
           {"ftp://u@h:21", true}, {"ftps://h", true}, {"ftp:/h", false}, {"FTP://h", false}, {"conn-1", false}}) {
    EXPECT_EQ(is_ftp_connection_id(id), ftp) << id;
  }
}

TEST(SearchRequest, CleanAbsolutePaths) {
  // Doubled and trailing slashes are accepted, and a name such as ".b" may start with a dot. The
  // last path needs its explicit length, or it would stop before the NUL and pass as "/a".
  for (auto [path, clean] : std::vector<std::pair<std::string, bool>>{{"/a/b", true},
                                                                    {"/", true},
                                                                    {"//a//", true},
                                                                    {"/a/.b", true},
                                                                    {"", false},
                                                                    {"a/b", false},
                                                                    {"/a/./b", false},
                                                                    {"/a/..", false},
                                                                    {std::string("/a\0b", 4), false}}) {
    EXPECT_EQ(is_clean_absolute_path(path), clean) << path;
  }
}

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("velmar-search-line-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  // gtest also calls this after a failed assertion, so the scripts and trees of one test do not
  // reach the next.
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `script` with `shell` from a file; its standard output.
  std::string run(const std::string& shell, const std::string& script) {
    // The script goes through a file because popen hands its own command to sh first. Passed
    // inline, the quotes under test would be read twice, once by the wrong shell.
    const fs::path file = dir_ / "script.sh";
    // The stream is a temporary that closes at the end of this statement, so the script is fully
    // on disk before the shell opens it.
    std::ofstream(file, std::ios::binary) << script;
    FILE* pipe = ::popen((shell + " " + file.string()).c_str(), "r");
    std::string output;
    char chunk[4096];
    // Appending by count keeps NUL bytes in the output, which `words` needs to find the ends of
    // the words.
    for (std::size_t count; (count = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, count);
    ::pclose(pipe);
    return output;
  }

  // Expects a NUL after each word, as printf '%s\0' writes them: "a\0b\0" gives "a" and "b". Empty
  // words are kept, and bytes after the last NUL are dropped.
  static std::vector<std::string> words(const std::string& nul_separated) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = nul_separated.find('\0', start)) != std::string::npos; start = end + 1) {
      out.push_back(nul_separated.substr(start, end - start));
    }
    return out;
  }

  fs::path dir_;
};

// nice and grep as functions that write the words they get: the probe finds them, the line hands them over.
TEST_F(CommandLine, EveryArgumentReachesTheToolsAsOneWord) {
  // Each pattern holds something a shell or grep could misread: a single quote, expansions within
  // double quotes, a leading dash that looks like an option, a backslash, and a glob next to a
  // non-ASCII letter.
  const std::vector<std::string> patterns = {"it's", "a \"b\" $HOME `x`", "-v", "a:b\\(c", "é*"};
  const std::vector<std::string> roots = {"/srv/o'neil", "/srv/a b/$x", "/srv/-dash"};
  for (const std::string shell : {"dash", "bash"}) {
    for (bool content : {true, false}) {
      for (bool case_sensitive : {true, false}) {
        for (std::size_t i = 0; i < patterns.size(); ++i) {
          const std::string& pattern = patterns[i];
          // Five patterns share three roots in turn: the fourth pattern meets the first root
          // again, the fifth the second.
          const std::string& root = roots[i % roots.size()];
          const fs::path nice_words = dir_ / "nice";
          // The false nice writes to a file and not to its standard output, because that output is
          // piped on and would mix with the words of grep. The false grep empties its input, so
          // whatever writes into the pipe is not cut off.
          std::string script = "nice() { printf '%s\\0' \"$@\" > '" + nice_words.string() +
                               "'; }\n"
                               "grep() { printf '%s\\0' grep \"$@\"; cat > /dev/null; }\n" +
                               build_search_command(pattern, root, content, case_sensitive) + "\n";
          const std::string out = run(shell, script);
          std::ifstream in(nice_words, std::ios::binary);
          const std::string nice((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
          const std::string f = case_sensitive ? "" : "i";
          SCOPED_TRACE(shell + " " + pattern + " " + (content ? "content" : "names"));
          // A content search runs grep as an argument of nice. The false nice only records it and
          // never starts it, so the standard output stays empty.
          if (content) {
            EXPECT_EQ(words(nice), (std::vector<std::string>{"grep", "-rInE" + f, "--exclude-dir=.git",
                                                              "--exclude-dir=node_modules", "--exclude-dir=vendor",
                                                              "--exclude-dir=.svn", "--", pattern, root}));
            EXPECT_EQ(out, "");
          } else {
            // In a name search the pattern must not appear among the words of find: find prints
            // the paths, and the separate grep below does the matching. The pruned names come
            // before -print, so those folders are neither entered nor printed.
            EXPECT_EQ(words(nice), (std::vector<std::string>{"find", root, "(", "-name", ".git", "-o", "-name",
                                                              "node_modules", "-o", "-name", "vendor", "-o", "-name",
                                                              ".svn", ")", "-prune", "-o", "-print"}));
            EXPECT_EQ(words(out), (std::vector<std::string>{"grep", "-E" + f, "--", pattern}));
          }
          // Without this, a round in which nice was never called would read the words of the round
          // before and could pass by mistake.
          fs::remove(nice_words);
        }
      }
    }
  }
}

// The real tools on a real tree: the pruned root, the case flag, and 127 when a tool is missing.
TEST_F(CommandLine, RealToolsFindAndMissingToolsAnswer127) {
  fs::create_directories(dir_ / "tree/vendor");
  fs::create_directories(dir_ / "tree/src");
  std::ofstream(dir_ / "tree/src/Main.txt") << "one\nHello there\n";
  std::ofstream(dir_ / "tree/vendor/hello.txt") << "hello\n";
  const std::string tree = (dir_ / "tree").string();
  fs::create_directories(dir_ / "bin");
  // This folder holds links to nice, head and find but none to grep. As the only entry of PATH it
  // makes grep the missing tool, in both kinds of search.
  for (const char* tool : {"nice", "head", "find"}) {
    fs::create_symlink(fs::path("/usr/bin") / tool, dir_ / "bin" / tool);
  }
  struct Case {
    std::string root;
    std::string pattern;
    bool content;
    bool case_sensitive;
    bool bare;
    std::string output;
  };
  // vendor/hello.txt matches "hello" but never shows up, since that folder is left out, and naming
  // vendor itself as the root gives nothing either. A search without a match ends with status 0,
  // although grep alone would answer 1, so only the rows with a missing tool show another status.
  const std::vector<Case> cases = {
      {tree, "hello", true, false, false, tree + "/src/Main.txt:2:Hello there\nstatus 0\n"},
      {tree, "hello", true, true, false, "status 0\n"},
      {tree, "main", false, false, false, tree + "/src/Main.txt\nstatus 0\n"},
      {tree, "main", false, true, false, "status 0\n"},
      {tree + "/vendor", "hello", false, false, false, "status 0\n"},
      {tree, "hello", true, false, true, "status 127\n"},
      {tree, "main", false, false, true, "status 127\n"},
  };
  for (const std::string shell : {"dash", "bash"}) {
    for (const auto& c : cases) {
      // PATH is narrowed inside the script, after the shell has started; set any earlier, dash or
      // bash itself could not be found.
      std::string script = c.bare ? "PATH='" + (dir_ / "bin").string() + "'\n" : "";
      // The parentheses run the command in a subshell. If it calls exit, only the subshell ends
      // and the echo can still report the status.
      script += "(" + build_search_command(c.pattern, c.root, c.content, c.case_sensitive) + ")\necho status $?\n";
      EXPECT_EQ(run(shell, script), c.output) << shell << " " << c.pattern << " in " << c.root;
    }
  }
}

}  // namespace
}  // namespace velmar::search
