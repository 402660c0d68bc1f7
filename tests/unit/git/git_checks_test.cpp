// The prefix every git script starts with, the checks of the page's texts, the quoting as real shells read it, the
// detail lines and the failure codes.
#include "git/git_act.hpp"
#include "git/git_checks.hpp"
#include "git/git_output.hpp"
#include "git/git_text.hpp"
#include "runtime/command_error.hpp"
#include "ssh/shell_quote.hpp"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// POSIX leaves this declaration to the program. It is passed on so that the spawned shell gets the
// environment of the test.
extern char** environ;

namespace velmar::git {
namespace {

// Accepts any callable and gives the message of its CommandError, or an empty string if it
// returns. Other exceptions pass through and fail the test.
std::string refusal(auto&& call) {
  try {
    call();
  } catch (const CommandError& error) {
    return error.what();
  }
  return "";
}

// What `shell -c script` prints on its standard output.
std::string shell_output(const char* shell, const std::string& script) {
  int fds[2];
  if (pipe(fds) != 0) return "<pipe>";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the write end of the pipe, and the child drops the read
  // end, which only the parent uses.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // posix_spawnp wants pointers to non-const char, hence the casts, and a null pointer to end the
  // list.
  std::vector<char*> argv{const_cast<char*>(shell), const_cast<char*>("-c"), const_cast<char*>(script.c_str()),
                          nullptr};
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, shell, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its own write end before reading; while it stayed open, read would never
  // report the end of the data and the loop would hang.
  close(fds[1]);
  std::string out;
  char buffer[4096];
  // The output is drained before waitpid, because a child that filled the pipe would block and
  // never exit.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  // Checked only after both ends are closed, so a failed spawn leaks no descriptor, and before
  // waitpid, as there is then no child to wait for.
  if (spawned != 0) return "<spawn>";
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

TEST(GitScript, PrefixIsTheFixedText) {
  EXPECT_EQ(kGitPrefix.size(), 208u);
  // LC_ALL=C keeps git's messages in English, which the matching of failure texts relies on.
  // GIT_TERMINAL_PROMPT=0 makes git fail instead of waiting for a password, and
  // GIT_LITERAL_PATHSPECS=1 stops a * in a file name from matching other files. NOGIT is printed
  // without a newline and with exit status 0, so the output alone tells that git is absent.
  EXPECT_EQ(kGitPrefix,
            "export LC_ALL=C GIT_OPTIONAL_LOCKS=0 GIT_TERMINAL_PROMPT=0 GIT_LITERAL_PATHSPECS=1; command -v git "
            ">/dev/null 2>&1 || { printf 'NOGIT'; exit 0; }; g() { git -c core.quotePath=false -c color.ui=false "
            "\"$@\"; }; ");
  EXPECT_EQ(kGitSeparator.size(), 16u);
}

TEST(GitScript, OnlyTheBareMarkerMeansNoGit) {
  EXPECT_TRUE(is_no_git_output("NOGIT"));
  // The comparison is exact: a longer output that merely starts with the marker may be the content
  // of a file.
  for (std::string_view output : {"NOGI", "NOGIT\n", "NOGIT and a committed file", "xNOGIT", ""}) {
    EXPECT_FALSE(is_no_git_output(output)) << output;
  }
}

TEST(GitChecks, Paths) {
  struct Case {
    std::string path;
    bool absolute_ok;
    bool relative_ok;
  };
  // Only a whole ".." component is refused, so "..." and "a/..b" pass. The absolute check also
  // turns down control characters such as a tab or U+0085, while the relative one lets tabs and
  // newlines through, as file names may hold them, but not a nul. The empty path fails both.
  const Case cases[] = {
      {"/", true, false},           {"/srv//app/", true, false},  {"/srv/./app", true, false},
      {"/srv/...", true, false},    {"/srv/../etc", false, false}, {"/srv/..", false, false},
      {"srv/app", false, true},     {"", false, false},           {"/a\tb", false, false},
      {"a\tb", false, true},        {"a\nb", false, true},        {std::string("a\0b", 3), false, false},
      {"/a\u0085b", false, false},  {"/a\u00a0b", true, false},   {"a", false, true},
      {"./a", false, true},         {"a/..b", false, true},       {"/a", true, false},
      {"a/../b", false, false},     {"..", false, false},         {".", false, true},
      {"a\x7f", false, true},       {"it's a $(x)", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal([&] { check_absolute_path(c.path); }), c.absolute_ok ? "" : "Chemin invalide.") << c.path;
    EXPECT_EQ(refusal([&] { check_relative_path(c.path); }), c.relative_ok ? "" : "Chemin invalide.") << c.path;
  }
}

TEST(GitChecks, BranchNames) {
  // A leading dash would be read as an option, and two dots as a range. Blanks count in the
  // Unicode sense too: U+00A0 and U+3000 are refused like a plain space.
  for (std::string_view name : {"-x", "a..b", "a b", "a\u00a0b", "", "a\tb", "a\u3000b", "a\x01"}) {
    EXPECT_EQ(refusal([&] { check_branch_name(name); }), "Nom de branche invalide.") << name;
  }
  // Git itself accepts neither x~1 nor a^b:c as a branch name, yet both pass here: this check
  // covers only the forms above, and the script that creates a branch also asks git
  // check-ref-format.
  for (std::string_view name : {"feature/x", "x~1", "a^b:c", "déjà"}) {
    EXPECT_EQ(refusal([&] { check_branch_name(name); }), "") << name;
  }
}

TEST(GitChecks, PathLists) {
  // Inside single quotes nothing can be escaped, so an apostrophe closes the quotes, adds an
  // escaped one and opens them again: it's becomes 'it'\''s'.
  EXPECT_EQ(quote_path_list({"a b", "it's"}), "'a b' 'it'\\''s'");
  EXPECT_EQ(refusal([] { quote_path_list({}); }), "Liste de fichiers invalide.");
  // 500 paths are the most allowed, and an empty list is refused with the same message as one that
  // is too long.
  std::vector<std::string> many(500, "f");
  EXPECT_EQ(refusal([&] { quote_path_list(many); }), "");
  many.push_back("f");
  EXPECT_EQ(refusal([&] { quote_path_list(many); }), "Liste de fichiers invalide.");
  // One bad path refuses the whole list, so no partial command is built.
  EXPECT_EQ(refusal([] { quote_path_list({"ok", "../x"}); }), "Chemin invalide.");
}

TEST(GitChecks, QuotedNamesReachRealShellsIntact) {
  const std::string names[] = {"a b", "it's", "q\"uote", "-leading", "$(touch pwned)", "back\\slash", "`id`",
                               "new\nline", "tab\there", "caf\xc3\xa9", "lat\xe9n", "''", "*"};
  for (const char* shell : {"dash", "bash"}) {
    for (const auto& name : names) {
      // printf %s adds no newline, so the output must equal the name byte for byte, its own
      // newline and invalid UTF-8 included.
      EXPECT_EQ(shell_output(shell, "printf %s " + ssh::single_quoted(name)), name) << shell << ": " << name;
    }
    // printf reuses its format for each argument, so the bars show where the shell split the
    // words: three paths must give exactly three pieces.
    EXPECT_EQ(shell_output(shell, "printf '%s|' " + quote_path_list({"a b", "it's", "$(x)"})), "a b|it's|$(x)|")
        << shell;
  }
}

TEST(GitChecks, DetailLines) {
  // The marker line and blank lines are skipped. Trailing blanks and the carriage return are cut,
  // but the indent stays, as git's own layout uses it.
  DetailLines lines("VELMAR_GIT_NO_UPSTREAM\n\n  git said  \r\n");
  EXPECT_EQ(lines.next(), std::optional<std::string_view>("  git said"));
  EXPECT_EQ(lines.next(), std::nullopt);
}

TEST(GitFailure, Codes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"VELMAR_GIT_IDENTITY\n", "VELMAR_GIT_IDENTITY@@@VELMAR-GIT@@@"},
      {"VELMAR_GIT_NO_REMOTE\n", "VELMAR_GIT_NO_REMOTE@@@VELMAR-GIT@@@"},
      {"VELMAR_GIT_NO_UPSTREAM\n", "VELMAR_GIT_NO_UPSTREAM@@@VELMAR-GIT@@@"},
      {"velmar_git_identity\n", "VELMAR_GIT_FAILED@@@VELMAR-GIT@@@velmar_git_identity"},
      {"git@h: Permission denied (publickey).\n", "VELMAR_GIT_AUTH@@@VELMAR-GIT@@@git@h: Permission denied (publickey)."},
      {"Host key verification failed.", "VELMAR_GIT_AUTH@@@VELMAR-GIT@@@Host key verification failed."},
      {"fatal: could not read Username for 'https://x': terminal prompts disabled",
       "VELMAR_GIT_AUTH@@@VELMAR-GIT@@@fatal: could not read Username for 'https://x': terminal prompts disabled"},
      {"fatal: Could not read from remote repository.\nnothing to commit",
       "VELMAR_GIT_AUTH@@@VELMAR-GIT@@@fatal: Could not read from remote repository.\nnothing to commit"},
      {"*** Please tell me who you are.", "VELMAR_GIT_IDENTITY@@@VELMAR-GIT@@@*** Please tell me who you are."},
      {"fatal: empty ident name (for <a@b>) not allowed",
       "VELMAR_GIT_IDENTITY@@@VELMAR-GIT@@@fatal: empty ident name (for <a@b>) not allowed"},
      {" ! [rejected]        main -> main (fetch first)",
       "VELMAR_GIT_REJECTED@@@VELMAR-GIT@@@ ! [rejected]        main -> main (fetch first)"},
      {"hint: Updates were rejected (non-fast-forward)",
       "VELMAR_GIT_REJECTED@@@VELMAR-GIT@@@hint: Updates were rejected (non-fast-forward)"},
      {"fatal: Not possible to fast-forward, aborting.",
       "VELMAR_GIT_DIVERGED@@@VELMAR-GIT@@@fatal: Not possible to fast-forward, aborting."},
      {"hint: You have divergent branches... diverging branches",
       "VELMAR_GIT_DIVERGED@@@VELMAR-GIT@@@hint: You have divergent branches... diverging branches"},
      {"Your branch and 'origin/main' have diverged,",
       "VELMAR_GIT_DIVERGED@@@VELMAR-GIT@@@Your branch and 'origin/main' have diverged,"},
      {"error: Your local changes to the following files would be overwritten by checkout:\n\ta.txt",
       "VELMAR_GIT_OVERWRITE@@@VELMAR-GIT@@@error: Your local changes to the following files would be overwritten by "
       "checkout:\n\ta.txt"},
      {"There is no tracking information for the current branch.",
       "VELMAR_GIT_NO_UPSTREAM@@@VELMAR-GIT@@@There is no tracking information for the current branch."},
      {"fatal: no upstream configured", "VELMAR_GIT_NO_UPSTREAM@@@VELMAR-GIT@@@fatal: no upstream configured"},
      {"nothing to commit, working tree clean",
       "VELMAR_GIT_NOTHING@@@VELMAR-GIT@@@nothing to commit, working tree clean"},
      {"no changes added to commit", "VELMAR_GIT_NOTHING@@@VELMAR-GIT@@@no changes added to commit"},
      {"", "VELMAR_GIT_FAILED@@@VELMAR-GIT@@@"},
      {"HEAD détachée\n", "VELMAR_GIT_FAILED@@@VELMAR-GIT@@@HEAD détachée"},
      {"1\n2\n\n3\n4\n5\n6\n7\n8\n9\n10\n", "VELMAR_GIT_FAILED@@@VELMAR-GIT@@@3\n4\n5\n6\n7\n8\n9\n10"},
  };
  for (const auto& [output, expected] : cases) EXPECT_EQ(classify_git_failure(output), expected) << output;
}

TEST(GitFailure, OnlyAReportedZeroStatusIsSuccess) {
  GitRun run;
  run.status_received = true;
  // A null value means success, and it takes both a received status and a status of zero.
  EXPECT_TRUE(action_outcome(run).is_null());
  run.output = "To /srv/remote.git\n   1..2  main -> main\n";
  run.status_received = false;  // the session died before the exit status came
  EXPECT_EQ(refusal([&] { action_outcome(run); }),
            "VELMAR_GIT_FAILED@@@VELMAR-GIT@@@To /srv/remote.git\n   1..2  main -> main");
  run.status_received = true;
  run.exit_status = 1;
  // The code VELMAR_GIT_FAILED is 17 characters long, so the cut leaves out the separator and the
  // detail.
  EXPECT_EQ(refusal([&] { action_outcome(run); }).substr(0, 17), "VELMAR_GIT_FAILED");
}

TEST(GitActions, ScriptsOfTheTexts) {
  GitAction commit;
  commit.kind = GitActionKind::Commit;
  // Only blanks, so nothing is left after trimming. That is refused for a new commit, but an amend
  // then keeps the old message through --no-edit and sends no input.
  commit.message = "  \n\n";
  EXPECT_EQ(refusal([&] { action_script(commit); }), "Message de commit vide.");
  commit.amend = true;
  auto script = action_script(commit);
  EXPECT_TRUE(script.script.ends_with("g commit -q --amend --no-edit"));
  EXPECT_EQ(script.input, "");
  // Blank lines and spaces around the message go, while the empty line between subject and body
  // stays.
  commit.message = "\n\n Subject\n\nbody\n  \n";
  commit.amend = false;
  script = action_script(commit);
  EXPECT_EQ(script.input, "Subject\n\nbody");
  // The message travels on standard input (-F -), so it never needs shell quoting. A missing user
  // name or email prints the identity marker and exits with 3 before git commit runs, which
  // classify_git_failure turns into its own code.
  EXPECT_EQ(script.script,
            "[ -n \"$(g config user.name)\" ] && [ -n \"$(g config user.email)\" ] || { echo 'VELMAR_GIT_IDENTITY'; "
            "exit 3; }; g commit -q -F -");
  EXPECT_EQ(script.limit, kGitActLimit);

  GitAction branch;
  branch.kind = GitActionKind::CreateBranch;
  branch.name = "-x";
  EXPECT_EQ(refusal([&] { action_script(branch); }), "Nom de branche invalide.");
  branch.name = "it's";
  // The name is quoted at both uses. When git refuses it, the script prints a sentence that is no
  // marker, so it reaches the user as the detail of a general failure.
  EXPECT_EQ(action_script(branch).script,
            "g check-ref-format --branch 'it'\\''s' >/dev/null || { echo 'Nom de branche refusé par git.'; exit 3; }; "
            "g checkout -q -b 'it'\\''s'");

  GitAction push;
  push.kind = GitActionKind::Push;
  // A push talks to a remote, so it gets a different time limit from the local commit above.
  EXPECT_EQ(action_script(push).limit, kGitRemoteActLimit);
  GitAction stage;
  stage.kind = GitActionKind::Stage;
  stage.paths.assign(501, "a");
  EXPECT_EQ(refusal([&] { action_script(stage); }), "Liste de fichiers invalide.");
  stage.paths = {"a b"};
  // The -- ends the options, so a path that starts with a dash is still taken as a path. With -A,
  // the removal of a listed file is staged too.
  EXPECT_EQ(action_script(stage).script, "g add -A -- 'a b'");
}

}  // namespace
}  // namespace velmar::git
