// The seven git commands against real repositories on the harness's sshd, made by the test user itself over exec:
// status letters and names as git writes them, history pages, branches, commit detail, diffs, the file at HEAD,
// each failure code from real git, cut outputs, the time limit, and a server without git.
#include "git/git_commands.hpp"
#include "ssh/command_runner.hpp"
#include "ssh/session/ssh_channel.hpp"
#include "ssh/session/ssh_session.hpp"
#include "ssh_test_support.hpp"
#include "stall_relay.hpp"
#include "text/text_codec.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <thread>

namespace velmar::ssh::testing {
namespace {

using namespace std::chrono_literals;
using git::GitAction;
using git::GitActionKind;

// Runs git commands through the pool against throwaway repositories on a real SSH server, then
// compares the JSON answers or error texts with what git itself reports. SetUp logs in and makes
// an empty folder for each test, sh prepares or inspects repositories over the same kind of
// connection, and clone builds a bare remote with working copies beside it. The small builders
// fill a GitAction, and act_error, code_of and detail_of take a failure apart. Steps within a test
// build on each other: the index, branches and remote left by one check are the starting state of
// the next.
class GitCommandsTest : public SshTest {
 protected:
  void SetUp() override {
    SshTest::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be looked at again
    // here before anything tries to log in.
    if (IsSkipped()) return;
    trust_server();
    id_ = login_as("KEY");
    // The process id separates test programs running at the same time, and the counter separates
    // tests within one program. printf is used because the line feed of echo would end up inside
    // the path.
    folder_ = fmt::format("{}/git-{}-{}", sh("printf %s \"$HOME\""), ::getpid(), counter_++);
    sh(fmt::format("rm -rf '{0}' && mkdir -p '{0}'", folder_));
  }

  // A fixture step as the test user; it must succeed.
  std::string sh(const std::string& script, const std::string& id = "") {
    auto connection = this->connection(id.empty() ? id_ : id);
    // With set -e the script stops at its first failing command and returns that status, so a
    // broken middle step is not hidden by a later one that works. Commands that may fail need "||
    // true". The output comes back with its final line feed, which callers must expect or cut off.
    auto result = sync(runtime_, ssh_exec(*connection, "set -e; " + script));
    EXPECT_TRUE(result.status_received);
    EXPECT_EQ(result.exit_status, 0u) << script << "\n" << result.output;
    return result.output;
  }

  // A repository with one commit, cloned from a bare remote: `folder_/remote.git`, `folder_/work`.
  std::string clone(const std::string& name = "work") {
    // The remote and its seed commit are made only when remote.git is not there yet, so a second
    // call with another name gives a second clone of the same remote, as the push and pull checks
    // need. Each clone sets its own user because git does not copy that configuration. Doubled
    // braces are how fmt writes a single shell brace.
    sh(fmt::format(
        "cd '{0}'; [ -d remote.git ] || {{ git init -q --bare -b main remote.git; git init -q -b main seed; cd seed; "
        "git config user.name Seed; git config user.email seed@x; echo one > a.txt; git add a.txt; "
        "git commit -qm first; git push -q ../remote.git main; cd ..; }}; git clone -q remote.git {1}; cd {1}; "
        "git config user.name Tester; git config user.email t@x",
        folder_, name));
    return folder_ + "/" + name;
  }

  Json status(const std::string& path, bool detail = false) {
    return sync(runtime_, git::git_status(pool_, id_, path, detail));
  }
  // An empty string means the action succeeded, as the checks against "" rely on. An empty id
  // selects the test's usual connection.
  std::string act_error(const std::string& root, GitAction action, const std::string& id = "") {
    return error_of(runtime_, git::git_act(pool_, id.empty() ? id_ : id, root, std::move(action)));
  }
  static GitAction action(GitActionKind kind, std::vector<std::string> paths = {}) {
    GitAction a;
    a.kind = kind;
    a.paths = std::move(paths);
    return a;
  }
  static GitAction named(GitActionKind kind, std::string name, bool remote = false) {
    GitAction a;
    a.kind = kind;
    a.name = std::move(name);
    a.remote = remote;
    return a;
  }
  static GitAction commit(std::string message) {
    GitAction a;
    a.kind = GitActionKind::Commit;
    a.message = std::move(message);
    return a;
  }
  // A failure from git reads as code, marker, detail. Without a marker, find returns npos and the
  // whole text is returned, so a plain sentence is never mistaken for a code.
  static std::string code_of(const std::string& error) { return error.substr(0, error.find("@@@VELMAR-GIT@@@")); }
  // The marker is 16 characters long, hence the offset: "VELMAR_GIT_FAILED@@@VELMAR-GIT@@@HEAD
  // détachée" gives "HEAD détachée". A text with no marker gives an empty detail, so the marker
  // and this number must change together.
  static std::string detail_of(const std::string& error) {
    auto at = error.find("@@@VELMAR-GIT@@@");
    return at == std::string::npos ? "" : error.substr(at + 16);
  }

  std::string id_;
  std::string folder_;
  // Static because googletest builds a new fixture object for each test; an ordinary member would
  // restart at 0 and every test would get the same folder.
  static inline int counter_ = 0;
};

TEST_F(GitCommandsTest, StatusReadsNamesAsGitWritesThem) {
  const std::string work = clone();
  // Two levels of escaping meet here. "\t" is already a real tab when the script is sent, while
  // "\\n" and "\\351" are left for the remote printf, the latter giving the single byte 0xE9,
  // which is not valid UTF-8 in that place. The edit of a.txt comes before git mv, so the index
  // holds a pure rename and the extra line stays in the work tree: code "RM".
  sh(fmt::format("cd '{}'; mkdir sub; printf x > 'a -> b'; printf x > b; printf x > 'q\"uote'; printf x > \"it's\"; "
                 "printf x > '-dash'; printf x > 'tab\there'; printf x > \"$(printf 'new\\nline')\"; "
                 "printf x > '$(touch pwned)'; printf 'x' > \"$(printf 'lat\\351n')\"; echo two >> a.txt; "
                 "git mv a.txt 'new name.txt'",
                 work));
  // Asked from a subfolder, so the root in the answer must be found by git and not copied from the
  // argument. The folder is empty and git does not list it.
  Json st = status(work + "/sub");
  ASSERT_TRUE(st.is_object());
  EXPECT_EQ(st["root"], work);
  EXPECT_EQ(st["branch"], "main");
  EXPECT_EQ(st["upstream"], "origin/main");
  EXPECT_EQ(st["lastCommit"].get<std::string>().substr(8), "first");
  std::map<std::string, std::string> codes;
  for (const auto& file : st["files"]) codes[file["path"].get<std::string>()] = file["code"].get<std::string>();
  // The byte 0xE9 is expected as U+E0E9, written here as its UTF-8 bytes EE 83 A9: the raw byte
  // added to 0xE000. That keeps the name distinct from a real "é" and lets it be turned back into
  // the same byte.
  const std::map<std::string, std::string> expected{
      {"a -> b", "??"},         {"b", "??"},      {"q\"uote", "??"},         {"it's", "??"},
      {"-dash", "??"},          {"tab\there", "??"}, {"new\nline", "??"},    {"$(touch pwned)", "??"},
      {"lat\xee\x83\xa9n", "??"}, {"new name.txt", "RM"}};
  EXPECT_EQ(codes, expected);
  EXPECT_EQ(st["untracked"], 9);
  // The one "RM" entry is counted on both sides, once as staged for the rename and once as
  // modified for the added line.
  EXPECT_EQ(st["staged"], 1);
  EXPECT_EQ(st["modified"], 1);
  for (const auto& file : st["files"]) {
    if (file["path"] == "new name.txt") {
      EXPECT_EQ(file["origPath"], "a.txt");
    }
  }

  // Staging the file named with an arrow stages that file, not "b"; every odd name reaches git whole.
  EXPECT_EQ(sync(runtime_, git::git_act(pool_, id_, work, action(GitActionKind::Stage, {"a -> b"}))), nullptr);
  EXPECT_EQ(sh(fmt::format("cd '{}'; git status --porcelain=v1 -- b 'a -> b'", work)), "A  \"a -> b\"\n?? b\n");
  // A tab or a line feed in a name reaches git whole, as listed: its diff, then staging it.
  Json tab_diff = sync(runtime_, git::git_diff(pool_, id_, work, "tab\there", "untracked"));
  EXPECT_NE(tab_diff["text"].get<std::string>().find("\n+x"), std::string::npos) << tab_diff.dump();
  EXPECT_EQ(sync(runtime_, git::git_act(pool_, id_, work, action(GitActionKind::Stage, {"tab\there", "new\nline"}))),
            nullptr);
  // Without -z git quotes names that hold control characters, so the line feed and tab appear as
  // escapes. The order is by byte: the line feed (0x0A) in "new\nline" sorts before the space
  // (0x20) in "new name.txt".
  EXPECT_EQ(sh(fmt::format("cd '{}'; git diff --cached --name-only", work)),
            "a -> b\n\"new\\nline\"\nnew name.txt\n\"tab\\there\"\n");
  // Nine untracked files less "a -> b", the tab name and the line feed name leave six, the same
  // six collected below.
  EXPECT_EQ(status(work)["untracked"], 6);
  std::vector<std::string> odd;
  for (const auto& [path, code] : expected) {
    // The page sends names that are not UTF-8 in their raw-byte form; the binding turns them back into bytes.
    if (code == "??" && path != "a -> b" && path.find_first_of("\t\n") == std::string::npos) {
      odd.push_back(text::encode_text(path));
    }
  }
  ASSERT_EQ(odd.size(), 6u);
  EXPECT_EQ(sync(runtime_, git::git_act(pool_, id_, work, action(GitActionKind::Stage, odd))), nullptr);
  EXPECT_EQ(status(work)["untracked"], 0);
  odd.insert(odd.end(), {"tab\there", "new\nline"});
  EXPECT_EQ(sync(runtime_, git::git_act(pool_, id_, work, action(GitActionKind::Unstage, odd))), nullptr);
  // Six names plus the two added back make eight. "a -> b" was not in the list and stays staged,
  // which shows that Unstage touches only the paths it is given.
  EXPECT_EQ(status(work)["untracked"], 8);
  EXPECT_EQ(sync(runtime_, git::git_act(pool_, id_, work, action(GitActionKind::StageUntracked))), nullptr);
  EXPECT_EQ(status(work)["untracked"], 0);
  // A file named pwned would exist if some shell had run the substitution inside the name '$(touch
  // pwned)'. find compares the whole base name, so that odd file itself does not count.
  EXPECT_EQ(sh(fmt::format("find '{}' -name pwned | wc -l", folder_)), "0\n");
}

TEST_F(GitCommandsTest, StatusOutsideRepositoriesDetailAndWideStatuses) {
  EXPECT_TRUE(status(folder_).is_null());
  EXPECT_TRUE(status(folder_ + "/missing").is_null());
  const std::string work = clone();
  // A bare repository and the inside of .git both belong to git but have no work tree, so they
  // answer null just like an ordinary or absent folder.
  EXPECT_TRUE(status(folder_ + "/remote.git").is_null());
  EXPECT_TRUE(status(work + "/.git").is_null());
  // The connection id was never opened, yet the error is about the path: the path has to be
  // checked before the connection is looked up.
  EXPECT_EQ(error_of(runtime_, git::git_status(pool_, "nobody", "relative", false)), "Chemin invalide.");

  // a.txt has three versions: "one" at HEAD, a b c in the index, a b c d on disk. The index side
  // is therefore 3 added and 1 removed, and the work side 1 added and 0 removed. The new branch
  // makes two local branches; origin/main is not part of that count.
  sh(fmt::format("cd '{}'; printf 'a\\nb\\nc\\n' > a.txt; git add a.txt; echo d >> a.txt; git checkout -q -b two; "
                 "git checkout -q main; git fetch -q",
                 work));
  Json st = status(work, true);
  EXPECT_EQ(st["detail"], true);
  EXPECT_EQ(st["branchCount"], 2);
  ASSERT_TRUE(st["fetchedAgo"].is_number_unsigned());
  EXPECT_LT(st["fetchedAgo"].get<std::uint64_t>(), 3600u);  // fetched just now; only a hang drifts
  ASSERT_EQ(st["files"].size(), 1u);
  EXPECT_EQ(st["files"][0]["indexLines"], (Json{{"added", 3}, {"removed", 1}, {"binary", false}}));
  EXPECT_EQ(st["files"][0]["workLines"], (Json{{"added", 1}, {"removed", 0}, {"binary", false}}));
  EXPECT_TRUE(status(work)["files"][0]["indexLines"].is_null());

  // 200 changed files keep their line counts; 201 do not, everything else is still answered.
  for (int files : {200, 201}) {
    // The loop starts at 1 and stops before the limit, so it makes one file fewer than the number:
    // 199 for 200, since a.txt is already a changed file. Entry 1, checked below, is then the
    // first one under many/, after a.txt.
    sh(fmt::format("cd '{}'; rm -rf many; mkdir many; i=1; while [ $i -lt {} ]; do echo x > many/f$i; i=$((i+1)); "
                   "done; git add many",
                   work, files));
    Json wide = status(work, true);
    EXPECT_EQ(wide["files"].size(), static_cast<std::size_t>(files)) << files;
    EXPECT_EQ(wide["files"][1]["indexLines"].is_null(), files == 201) << files;
    EXPECT_EQ(wide["branchCount"], 2);
  }

  // A status longer than the output cap: every file read is whole, none is a cut name.
  sh(fmt::format("cd '{}'; i=0; while [ $i -lt 1500 ]; do echo x > \"many/a-long-name-for-a-status-line-$i.txt\"; "
                 "i=$((i+1)); done",
                 work));
  // The upper bound below proves that the list really was cut, the lower one that a cut list is
  // still returned and not dropped. A name sliced by the cut would have lost its ".txt" ending.
  Json cut = status(work);
  std::size_t untracked = 0;
  for (const auto& file : cut["files"]) {
    const auto path = file["path"].get<std::string>();
    if (file["kind"] == "untracked") {
      ++untracked;
      EXPECT_TRUE(path.ends_with(".txt")) << path;
    }
  }
  EXPECT_GT(untracked, 100u);
  EXPECT_LT(untracked, 1500u);
}

TEST_F(GitCommandsTest, ANameHoldingATabIsShownAtHeadDiffedAndStagedByItsPath) {
  const std::string work = clone();
  // As a glob, "tab*" would also match the name with the tab. Both files have changes waiting, so
  // a path taken as a pattern would show up as a second staged entry.
  sh(fmt::format("cd '{}'; printf 'one\\n' > 'tab\there'; git add -A; git commit -qm tab; "
                 "printf 'two\\n' > 'tab\there'; printf x > 'tab*'",
                 work));
  EXPECT_EQ(sync(runtime_, git::git_show_head(pool_, id_, work, "tab\there")), "one\n");
  Json diff = sync(runtime_, git::git_diff(pool_, id_, work, "tab\there", "work"));
  EXPECT_NE(diff["text"].get<std::string>().find("\n-one\n+two"), std::string::npos) << diff.dump();
  // The path is literal: "tab*" names itself, not every name that begins with "tab".
  EXPECT_EQ(sync(runtime_, git::git_act(pool_, id_, work, action(GitActionKind::Stage, {"tab*"}))), nullptr);
  EXPECT_EQ(sh(fmt::format("cd '{}'; git status --porcelain=v1", work)), " M \"tab\\there\"\nA  tab*\n");
  EXPECT_EQ(sync(runtime_, git::git_act(pool_, id_, work, action(GitActionKind::Stage, {"tab\there"}))), nullptr);
  Json staged = sync(runtime_, git::git_diff(pool_, id_, work, "tab\there", "index"));
  EXPECT_NE(staged["text"].get<std::string>().find("\n+two"), std::string::npos) << staged.dump();
  EXPECT_EQ(sync(runtime_, git::git_act(pool_, id_, work, action(GitActionKind::Unstage, {"tab\there"}))), nullptr);
  // Unstaging must lead back to exactly the status seen before staging, with "tab*" still in the
  // index.
  EXPECT_EQ(sh(fmt::format("cd '{}'; git status --porcelain=v1", work)), " M \"tab\\there\"\nA  tab*\n");
}

TEST_F(GitCommandsTest, ShowHeadLogBranchesCommitAndDiff) {
  const std::string work = clone();
  // The history is first, second, c0 to c59 and unpushed: 63 commits, of which only the last is
  // missing from the remote. The NUL byte makes git treat bin as binary. crlf.txt differs between
  // index and disk, and long.txt has 900 lines to go beyond the diff limit.
  sh(fmt::format(
      "cd '{}'; mkdir sub; printf 'NOGIT is a word\\r\\nline\\n' > sub/\"it's here\"; printf '\\000\\001' > bin; "
      "git add .; git commit -qm second; i=0; while [ $i -lt 60 ]; do git commit -q --allow-empty -m c$i; "
      "i=$((i+1)); done; git push -q; git commit -q --allow-empty -m unpushed; git branch older HEAD~3; "
      "i=0; while [ $i -lt 900 ]; do echo $i; i=$((i+1)); done > long.txt; printf 'x\\r\\ny\\r\\n' > crlf.txt; "
      "git add crlf.txt; printf 'x\\r\\nz\\r\\n' > crlf.txt; echo new > fresh",
      work));
  // The file at HEAD, from a subfolder, bytes as committed (its first word is not the no-git marker).
  EXPECT_EQ(sync(runtime_, git::git_show_head(pool_, id_, work + "/sub", "it's here")), "NOGIT is a word\r\nline\n");
  // A file that exists on disk but not at HEAD answers null and raises no error. A folder, in the
  // next check, gives git's own tree listing.
  EXPECT_EQ(sync(runtime_, git::git_show_head(pool_, id_, work, "fresh")), nullptr);
  EXPECT_EQ(sync(runtime_, git::git_show_head(pool_, id_, work, "sub")), "tree HEAD:./sub\n\nit's here\n");
  EXPECT_EQ(error_of(runtime_, git::git_show_head(pool_, "nobody", work, "/a")), "Chemin invalide.");

  Json first = sync(runtime_, git::git_log(pool_, id_, work, 0));
  ASSERT_EQ(first["commits"].size(), 50u);
  EXPECT_EQ(first["more"], true);
  EXPECT_EQ(first["commits"][0]["subject"], "unpushed");
  EXPECT_EQ(first["commits"][0]["local"], true);
  EXPECT_EQ(first["commits"][0]["refs"], "HEAD -> main");
  EXPECT_EQ(first["commits"][1]["local"], false);
  EXPECT_NE(first["commits"][1]["refs"].get<std::string>().find("origin/main"), std::string::npos);
  // 63 commits less the first page of 50 leave 13.
  Json last = sync(runtime_, git::git_log(pool_, id_, work, 50));
  EXPECT_EQ(last["commits"].size(), 13u);
  EXPECT_EQ(last["more"], false);
  // The largest 32-bit skip must give an empty page. Adding the page size to it in 32 bits would
  // wrap round to 49 and point back into the history.
  EXPECT_EQ(sync(runtime_, git::git_log(pool_, id_, work, 4294967295u))["commits"].size(), 0u);

  Json branches = sync(runtime_, git::git_branches(pool_, id_, work));
  // Cloning also creates origin/HEAD, a pointer to origin/main. Three entries mean it is left out,
  // with the local branches placed before the remote one.
  ASSERT_EQ(branches.size(), 3u);
  EXPECT_EQ(branches[0]["name"], "main");
  EXPECT_EQ(branches[0]["current"], true);
  EXPECT_EQ(branches[0]["ahead"], 1);
  EXPECT_EQ(branches[1]["name"], "older");
  EXPECT_EQ(branches[2]["name"], "origin/main");
  EXPECT_EQ(branches[2]["remote"], true);

  // HEAD is unpushed, HEAD~1 is c59 and HEAD~60 is c0, so HEAD~61 is second. The cut at 40
  // characters drops the line feed after the hash.
  const std::string second = sh(fmt::format("cd '{}'; git rev-parse HEAD~61", work)).substr(0, 40);
  Json detail = sync(runtime_, git::git_commit(pool_, id_, work, second));
  EXPECT_EQ(detail["hash"], second);
  EXPECT_EQ(detail["author"], "Tester");
  EXPECT_EQ(detail["message"], "second");
  ASSERT_EQ(detail["files"].size(), 2u);
  EXPECT_EQ(detail["files"][0]["path"], "bin");
  EXPECT_EQ(detail["files"][0]["lines"]["binary"], true);
  EXPECT_EQ(detail["files"][1]["path"], "sub/it's here");
  const std::string root = sh(fmt::format("cd '{}'; git rev-list --max-parents=0 HEAD", work)).substr(0, 40);
  // The first commit has no parent to compare with, and its files must still be listed as a
  // change.
  EXPECT_EQ(sync(runtime_, git::git_commit(pool_, id_, work, root))["files"][0]["path"], "a.txt");
  // Two different refusals: "abcdef12" has the form of a short hash but names no commit here,
  // while "HEAD", two lines down, is a valid name for git and is still turned away because it is
  // not a hash.
  EXPECT_EQ(error_of(runtime_, git::git_commit(pool_, id_, work, "abcdef12")), "Commit introuvable.");
  EXPECT_EQ(error_of(runtime_, git::git_commit(pool_, id_, folder_ + "/missing", second)), "Commit introuvable.");
  EXPECT_EQ(error_of(runtime_, git::git_commit(pool_, id_, work, "HEAD")), "Commit invalide.");

  Json untracked = sync(runtime_, git::git_diff(pool_, id_, work, "long.txt", "untracked"));
  EXPECT_EQ(untracked["truncated"], true);
  const std::string untracked_text = untracked["text"].get<std::string>();
  // The 900 lines do not come through whole: 799 line feeds are what 800 lines have when the last
  // one is not closed.
  EXPECT_EQ(std::count(untracked_text.begin(), untracked_text.end(), '\n'), 799);
  Json work_side = sync(runtime_, git::git_diff(pool_, id_, work, "crlf.txt", "work"));
  EXPECT_EQ(work_side["truncated"], false);
  // Both versions have CRLF endings, yet "-y" is followed directly by a line feed: the diff text
  // comes without its carriage returns, unlike the file at HEAD, which keeps its bytes.
  EXPECT_NE(work_side["text"].get<std::string>().find("\n-y\n+z"), std::string::npos);
  EXPECT_EQ(sync(runtime_, git::git_diff(pool_, id_, work, "a.txt", "index")), (Json{{"text", ""}, {"truncated", false}}));
  EXPECT_EQ(error_of(runtime_, git::git_diff(pool_, id_, work, "a.txt", "staged")), "Côté de diff inconnu.");
}

TEST_F(GitCommandsTest, LongHistoriesPageBySkipAndManyBranchesStopAtTheCap) {
  // 5,000 empty commits a second apart (c1 oldest) and 400 branches b001..b400 on c4600..c4999, by fast-import.
  const std::string work = folder_ + "/long";
  // awk writes a fast-import stream in which commit i has mark i and names mark i - 1 as its
  // parent, giving one straight line. Branch b points at mark 4599 + b, so b001 is c4600 and b400
  // is c4999. The dates rise by one second each, which makes every newest-first order definite.
  sh(fmt::format(
      "git init -q -b main '{}'; cd '{}'; awk 'BEGIN {{ for (i = 1; i <= 5000; i++) {{ printf \"commit "
      "refs/heads/main\\nmark :%d\\ncommitter T <t@x> %d +0000\\ndata <<EOM\\nc%d\\nEOM\\n\", i, 1700000000 + i, i; "
      "if (i > 1) printf \"from :%d\\n\", i - 1; printf \"\\n\" }}; for (b = 1; b <= 400; b++) printf \"reset "
      "refs/heads/b%03d\\nfrom :%d\\n\\n\", b, 4599 + b }}' | git fast-import --quiet",
      work, work));

  struct Page {
    std::uint32_t skip;
    std::size_t size;
    std::string first;
    std::string last;
    bool more;
  };
  // A page at skip s begins with c(5000 - s). Skip 4950 is the telling case: exactly 50 commits
  // remain, so the page is full and there is still nothing after it; a full page alone must not
  // set "more". Skip 5000 lands just past the end and is empty without an error.
  const Page pages[] = {
      {0, 50, "c5000", "c4951", true},
      {50, 50, "c4950", "c4901", true},
      {4950, 50, "c50", "c1", false},
      {4951, 49, "c49", "c1", false},
      {4999, 1, "c1", "c1", false},
      {5000, 0, "", "", false},
  };
  for (const Page& page : pages) {
    Json got = sync(runtime_, git::git_log(pool_, id_, work, page.skip));
    ASSERT_EQ(got["commits"].size(), page.size) << page.skip;
    EXPECT_EQ(got["more"], page.more) << page.skip;
    // An empty page has no first entry, and size - 1 on an unsigned 0 would wrap to a huge index.
    if (page.size == 0) continue;
    EXPECT_EQ(got["commits"][0]["subject"], page.first) << page.skip;
    EXPECT_EQ(got["commits"][page.size - 1]["subject"], page.last) << page.skip;
    EXPECT_EQ(got["commits"][0]["date"], 1700000000 + 5000 - page.skip) << page.skip;
    // No remote: nothing counts as not pushed.
    EXPECT_EQ(got["commits"][0]["local"], false) << page.skip;
  }

  // With a remote that has none of them, the 500 newest are marked as not pushed and no more.
  sh(fmt::format("cd '{}'; git remote add origin /nowhere.git", work));
  // The 500 newest are c5000 to c4501. The page at 450 is the last one inside (c4550 to c4501) and
  // the page at 500 the first one outside (c4500 to c4451), so checking both ends of each page
  // pins the limit exactly.
  const std::pair<std::uint32_t, bool> marks[] = {{0, true}, {450, true}, {500, false}, {4950, false}};
  for (const auto& [skip, local] : marks) {
    Json got = sync(runtime_, git::git_log(pool_, id_, work, skip));
    ASSERT_EQ(got["commits"].size(), 50u) << skip;
    EXPECT_EQ(got["commits"][0]["local"], local) << skip;
    EXPECT_EQ(got["commits"][49]["local"], local) << skip;
  }

  // 401 local branches: the newest 300 come, current first; the status still counts them all.
  Json branches = sync(runtime_, git::git_branches(pool_, id_, work));
  ASSERT_EQ(branches.size(), 300u);
  EXPECT_EQ(branches[0]["name"], "main");
  EXPECT_EQ(branches[0]["current"], true);
  EXPECT_EQ(branches[1]["name"], "b400");
  EXPECT_EQ(branches[1]["current"], false);
  // main takes one of the 300 places, leaving 299 for b400 downwards: 400 - 298 = 102.
  EXPECT_EQ(branches[299]["name"], "b102");
  EXPECT_EQ(std::count_if(branches.begin(), branches.end(), [](const Json& b) { return b["remote"] == true; }), 0);
  Json st = status(work, true);
  EXPECT_EQ(st["branchCount"], 401);
  EXPECT_EQ(st["lastCommit"].get<std::string>().substr(8), "c5000");
  EXPECT_EQ(st["files"].size(), 0u);
}

TEST_F(GitCommandsTest, AMergeConflictIsReadAsConflicted) {
  // One merge gives each kind of unmerged entry: both changed, both added, deleted by them, deleted by us.
  const std::string work = clone();
  // The letters give our side first, then theirs. side removes d1 while main edits it, hence "UD";
  // d2 is the reverse, hence "DU". n.txt exists only after the split and is added on both sides,
  // "AA". The merge is meant to fail, so its status is swallowed to keep set -e from ending the
  // script.
  sh(fmt::format(
      "cd '{}'; echo d1 > d1; echo d2 > d2; git add d1 d2; git commit -qm base; git checkout -q -b side; "
      "echo side > a.txt; echo side > n.txt; git rm -q d1; echo side >> d2; git add -A; git commit -qm side; "
      "git checkout -q main; echo main > a.txt; echo main > n.txt; echo main >> d1; git rm -q d2; git add -A; "
      "git commit -qm main; git merge -q side >/dev/null 2>&1 || true",
      work));
  Json st = status(work, true);
  ASSERT_TRUE(st.is_object());
  EXPECT_EQ(st["conflicted"], 4);
  EXPECT_EQ(st["staged"], 0);
  EXPECT_EQ(st["modified"], 0);
  std::map<std::string, std::string> codes;
  for (const auto& file : st["files"]) {
    EXPECT_EQ(file["kind"], "conflicted") << file.dump();
    EXPECT_EQ(file["staged"], false) << file.dump();
    EXPECT_EQ(file["unstaged"], false) << file.dump();
    codes[file["path"].get<std::string>()] = file["code"].get<std::string>();
  }
  const std::map<std::string, std::string> expected{{"a.txt", "UU"}, {"n.txt", "AA"}, {"d1", "UD"}, {"d2", "DU"}};
  EXPECT_EQ(codes, expected);
  // Staging the resolved file ends its conflict.
  sh(fmt::format("cd '{}'; echo resolved > a.txt", work));
  EXPECT_EQ(sync(runtime_, git::git_act(pool_, id_, work, action(GitActionKind::Stage, {"a.txt"}))), nullptr);
  Json after = status(work);
  EXPECT_EQ(after["conflicted"], 3);
  // The resolved text differs from main's version, so the file moves from conflicted to staged.
  // Had it matched HEAD, it would have left the list altogether.
  EXPECT_EQ(after["staged"], 1);
}

TEST_F(GitCommandsTest, ActionsAndTheirFailureCodes) {
  const std::string work = clone();
  // Cloned before anything is pushed, so this copy falls behind as soon as the first one pushes.
  const std::string other = clone("other");
  // Commit and push; then the other clone's push is refused and its pull cannot fast-forward.
  sh(fmt::format("cd '{}'; echo w >> a.txt", work));
  EXPECT_EQ(sync(runtime_, git::git_act(pool_, id_, work, action(GitActionKind::StageAll))), nullptr);
  EXPECT_EQ(sync(runtime_, git::git_act(pool_, id_, work, commit("\n  Work  \n\n"))), nullptr);
  // git's own cleanup keeps spaces at the start of a line, so the bare "Work" shows that the
  // message is trimmed before git gets it. The second line feed is the one git log adds after the
  // message.
  EXPECT_EQ(sh(fmt::format("cd '{}'; git log -1 --format=%B", work)), "Work\n\n");
  EXPECT_EQ(sync(runtime_, git::git_act(pool_, id_, work, action(GitActionKind::Push))), nullptr);
  sh(fmt::format("cd '{}'; echo o >> a.txt; git commit -qam other", other));
  std::string rejected = act_error(other, action(GitActionKind::Push));
  EXPECT_EQ(code_of(rejected), "VELMAR_GIT_REJECTED") << rejected;
  EXPECT_NE(detail_of(rejected).find("[rejected]"), std::string::npos) << rejected;
  // The fetch brings the other commit into origin/main, so both sides now have one the other lacks
  // and a pull that only fast-forwards has to refuse.
  sh(fmt::format("cd '{}'; git fetch -q", other));
  EXPECT_EQ(code_of(act_error(other, action(GitActionKind::Pull))), "VELMAR_GIT_DIVERGED");
  EXPECT_EQ(act_error(other, action(GitActionKind::Fetch)), "");

  // Local changes in the way of a switch; an unmerged branch; a name git refuses.
  sh(fmt::format("cd '{}'; git checkout -q -b side; echo s > a.txt; git commit -qam side; git checkout -q main; "
                 "echo dirty > a.txt",
                 work));
  EXPECT_EQ(code_of(act_error(work, named(GitActionKind::Switch, "side"))), "VELMAR_GIT_OVERWRITE");
  std::string unmerged = act_error(work, named(GitActionKind::DeleteBranch, "side"));
  EXPECT_EQ(code_of(unmerged), "VELMAR_GIT_FAILED");
  EXPECT_NE(detail_of(unmerged).find("not fully merged"), std::string::npos) << unmerged;
  // "bad.lock" gets as far as git, which forbids names ending in .lock, so the answer has a code
  // and an added sentence. "a b" gets a plain sentence with no code or marker.
  std::string refused = act_error(work, named(GitActionKind::CreateBranch, "bad.lock"));
  EXPECT_EQ(code_of(refused), "VELMAR_GIT_FAILED");
  EXPECT_TRUE(refused.ends_with("\nNom de branche refusé par git.")) << refused;
  EXPECT_EQ(act_error(work, named(GitActionKind::CreateBranch, "a b")), "Nom de branche invalide.");

  // Discard, then create, switch and delete a branch.
  EXPECT_EQ(act_error(work, action(GitActionKind::Discard, {"a.txt"})), "");
  EXPECT_EQ(sh(fmt::format("cd '{}'; git status --porcelain", work)), "");
  EXPECT_EQ(act_error(work, named(GitActionKind::CreateBranch, "feature/x")), "");
  EXPECT_EQ(status(work)["branch"], "feature/x");
  // git does not delete the branch that is checked out, so the switch has to come before the
  // deletion. The branch has no commit of its own and counts as merged.
  EXPECT_EQ(act_error(work, named(GitActionKind::Switch, "main")), "");
  EXPECT_EQ(act_error(work, named(GitActionKind::DeleteBranch, "feature/x")), "");
  // Switching to a remote branch means creating a local one of the same name, which fails here
  // because main already exists.
  EXPECT_EQ(act_error(work, named(GitActionKind::Switch, "origin/main", true)), "VELMAR_GIT_FAILED@@@VELMAR-GIT@@@"
            "fatal: a branch named 'main' already exists");

  // Nothing to commit; no upstream; no remote; no identity; a detached HEAD; a folder that is not there.
  EXPECT_EQ(code_of(act_error(work, commit("again"))), "VELMAR_GIT_NOTHING");
  sh(fmt::format("cd '{}'; git checkout -q -b lonely", work));
  EXPECT_EQ(act_error(work, action(GitActionKind::Pull)), "VELMAR_GIT_NO_UPSTREAM@@@VELMAR-GIT@@@");
  // The identity is passed with -c and lasts for this one command, so the repository has a commit
  // but no saved user. The later commit then fails for want of an identity; y is staged first so
  // that it cannot fail for want of changes.
  sh(fmt::format("cd '{}'; git init -q -b main solo; cd solo; git -c user.name=a -c user.email=b commit -q "
                 "--allow-empty -m x",
                 folder_));
  EXPECT_EQ(act_error(folder_ + "/solo", action(GitActionKind::Push)), "VELMAR_GIT_NO_REMOTE@@@VELMAR-GIT@@@");
  sh(fmt::format("cd '{}/solo'; echo y > y; git add y", folder_));
  EXPECT_EQ(act_error(folder_ + "/solo", commit("y")), "VELMAR_GIT_IDENTITY@@@VELMAR-GIT@@@");
  sh(fmt::format("cd '{}'; git checkout -q --detach", work));
  EXPECT_EQ(status(work)["branch"], "HEAD détachée");
  EXPECT_EQ(act_error(work, action(GitActionKind::Push)), "VELMAR_GIT_FAILED@@@VELMAR-GIT@@@HEAD détachée");
  std::string missing = act_error(folder_ + "/missing", action(GitActionKind::StageAll));
  EXPECT_EQ(code_of(missing), "VELMAR_GIT_FAILED");
  EXPECT_NE(detail_of(missing).find("missing"), std::string::npos) << missing;

  // A remote over SSH without a key the server's git could use.
  sh(fmt::format("cd '{}'; git remote add far 'ssh://127.0.0.1:{}/nowhere.git'; git checkout -q main", work,
                 sshd_port()));
  // BatchMode stops ssh from waiting for a password, and the host key options keep an unknown host
  // from being the reason of the failure. What is left is the missing key, so the error has to be
  // the authentication one.
  sh(fmt::format("cd '{}'; git config core.sshCommand 'ssh -o BatchMode=yes -o StrictHostKeyChecking=no "
                 "-o UserKnownHostsFile=/dev/null -i /nonexistent'",
                 work));
  GitAction far = action(GitActionKind::Fetch);
  std::string auth = act_error(work, far);
  // main tracks origin, yet the failure of the remote named far is reported: Fetch has to reach
  // remotes other than the upstream of the current branch.
  EXPECT_EQ(code_of(auth), "VELMAR_GIT_AUTH") << auth;
}

TEST_F(GitCommandsTest, ActionsAnswerWhileStatusPollsAndAShellShareTheirConnection) {
  // As in the window: the terminal's shell stays open and status polls overlap each action.
  const std::string work = clone();
  sh(fmt::format("cd '{}'; echo two >> a.txt; echo new > b.txt", work));
  auto connection = this->connection(id_);
  auto shell = sync(runtime_, connection->session().open_channel());
  sync(runtime_, shell->request_pty("xterm-256color", 80, 24));
  sync(runtime_, shell->request_shell());
  // The shell's output is taken and dropped; only its open channel on the shared connection
  // matters here.
  shell->set_event_handler([](ChannelEvent&&) {});
  const GitAction actions[] = {action(GitActionKind::Stage, {"a.txt"}), action(GitActionKind::Stage, {"b.txt"}),
                               action(GitActionKind::UnstageAll), action(GitActionKind::StageAll)};
  for (const GitAction& each : actions) {
    // Spawning with use_future returns at once, so the two polls and the action are all under way
    // before the first get waits. get also rethrows an error raised in the coroutine.
    auto poll = [&](bool detail) {
      return asio::co_spawn(runtime_.executor(), git::git_status(pool_, id_, work, detail), asio::use_future);
    };
    auto before = poll(false);
    auto act = asio::co_spawn(runtime_.executor(), git::git_act(pool_, id_, work, each), asio::use_future);
    auto after = poll(true);
    EXPECT_EQ(act.get(), nullptr) << git::action_tag(each.kind);
    // A poll may see the index before or after the action, so only the shape of its answer is
    // certain. The exact state is compared once, after the last action.
    EXPECT_TRUE(before.get().is_object());
    EXPECT_TRUE(after.get().is_object());
  }
  EXPECT_EQ(sh(fmt::format("cd '{}'; git status --porcelain", work)), "M  a.txt\nA  b.txt\n");
  shell->close();
}

TEST_F(GitCommandsTest, PollsLeaveTheLastUseAloneAndTheRestRefreshIt) {
  const std::string work = clone();
  auto connection = this->connection(id_);
  // The last use is set back an hour before the task runs, which works because an asio awaitable
  // does nothing until it is started. If the command leaves the time alone, the idle time is still
  // at least an hour however slow the run was; if it refreshes it, the idle time falls to almost
  // nothing.
  auto untouched = [&](auto task) {
    connection->set_last_activity_for_test(std::chrono::steady_clock::now() - 1h);
    sync(runtime_, std::move(task));
    return connection->idle_time() >= 1h;
  };
  EXPECT_TRUE(untouched(git::git_status(pool_, id_, work, true)));
  EXPECT_TRUE(untouched(git::git_show_head(pool_, id_, work, "a.txt")));
  EXPECT_FALSE(untouched(git::git_log(pool_, id_, work, 0)));
  EXPECT_FALSE(untouched(git::git_branches(pool_, id_, work)));
  EXPECT_FALSE(untouched(git::git_diff(pool_, id_, work, "a.txt", "work")));
  EXPECT_FALSE(untouched(git::git_act(pool_, id_, work, action(GitActionKind::StageAll))));
}

TEST_F(GitCommandsTest, AServerWithoutGitSaysSoForEveryCommand) {
  const std::string bare = login_as("BARE");
  const std::string home = sh("printf %s \"$HOME\"", bare);
  // Forty hex digits have the form of a full hash, so the request is not refused as an invalid
  // commit and gets as far as the server.
  const std::string hash(40, 'a');
  const std::string no_git = "VELMAR_NO_GIT";
  // The home folder is no repository either, but a null answer would hide the real reason; the
  // absence of git has to come first.
  EXPECT_EQ(error_of(runtime_, git::git_status(pool_, bare, home, false)), no_git);
  EXPECT_EQ(error_of(runtime_, git::git_show_head(pool_, bare, home, "a")), no_git);
  EXPECT_EQ(error_of(runtime_, git::git_log(pool_, bare, home, 0)), no_git);
  EXPECT_EQ(error_of(runtime_, git::git_branches(pool_, bare, home)), no_git);
  EXPECT_EQ(error_of(runtime_, git::git_commit(pool_, bare, home, hash)), no_git);
  EXPECT_EQ(error_of(runtime_, git::git_diff(pool_, bare, home, "a", "work")), no_git);
  EXPECT_EQ(error_of(runtime_, git::git_act(pool_, bare, home, action(GitActionKind::Fetch))), no_git);
}

TEST_F(GitCommandsTest, AStalledServerRunsOutOfTimeAndADroppedOneNeverReportsSuccess) {
  const std::string work = clone();
  test::StallRelay relay(sshd_port());
  auto p = params("KEY", relay.port());
  p.key_path = env("VELMAR_SSHD_CLIENT_KEY_ED25519");
  trust_relay(relay.port());
  // This is a second connection, through the relay. sh keeps using the direct one, so the fixture
  // steps still work while the relay is stalled or cut.
  const std::string relayed = connect(std::move(p));
  relay.stall();
  // The one-second limit is passed in so that the stall ends quickly. The relay is resumed
  // afterwards because the push below needs the same session.
  EXPECT_EQ(error_of(runtime_, git::git_act(pool_, relayed, work, action(GitActionKind::Fetch), 1s)),
            "Délai dépassé pour Git.");
  relay.resume();
  // The session dies while a push runs: whatever came before, the answer is not a success.
  sh(fmt::format("cd '{}'; echo p >> a.txt; git commit -qam p; printf '#!/bin/sh\\nsleep 30\\n' > "
                 ".git/hooks/pre-push; chmod +x .git/hooks/pre-push",
                 work));
  // The pre-push hook sleeps for 30 seconds, which holds the push open long enough to cut the
  // session before git has any result.
  auto push = asio::co_spawn(runtime_.executor(), git::git_act(pool_, relayed, work, action(GitActionKind::Push)),
                             asio::use_future);
  // The hook is running once its sleep is there.
  for (int i = 0; i < 6000 && sh("pgrep -u \"$(id -u)\" -f 'sleep [3]0' >/dev/null && echo y || true") != "y\n"; ++i) {
    // At most 6,000 rounds of 10 ms, a minute of waiting plus the time of the checks, so a hook
    // that never starts cannot hang the test.
    std::this_thread::sleep_for(10ms);
  }
  relay.drop();
  try {
    Json answer = push.get();
    // A non-fatal failure, so the clean-up at the end still runs. Whichever error arrives depends
    // on where the cut lands, so only its presence is checked and not its wording.
    ADD_FAILURE() << "a push cut off was taken for a success: " << answer.dump();
  } catch (const std::exception& error) {
    EXPECT_FALSE(std::string(error.what()).empty());
  }
  // The sleep can outlive the dropped session and is ended here. "[3]0" matches "sleep 30" but not
  // its own spelling, so the shell running this script is not matched. pkill fails when nothing is
  // left, which is no error here.
  sh("pkill -u \"$(id -u)\" -f 'sleep [3]0' || true");
}

}  // namespace
}  // namespace velmar::ssh::testing
