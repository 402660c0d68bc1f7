/*
 * Checks shell quoting twice: against expected strings, and by letting real shells read the quoted
 * text back. The helper runs a script with `-c`, collects its standard output through a pipe and
 * expects exit status 0. The scripts hand quoted words to printf, so output equal to the input
 * proves that the shell expanded, split or dropped nothing.
 */
#include "ssh/shell_quote.hpp"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// POSIX leaves this declaration to the program; the child gets the test's own environment through
// it.
extern char** environ;

namespace velmar::ssh {
namespace {

struct EscapeCase {
  std::string text;
  std::string escaped;
};

TEST(ShellQuote, EscapesOnlySingleQuotes) {
  // Inside single quotes only the quote itself is special. For it's the result is it'\''s: close
  // the string, add an escaped quote, open it again.
  const std::vector<EscapeCase> cases = {
      {"", ""},
      {"plain text", "plain text"},
      {"'", "'\\''"},
      {"it's", "it'\\''s"},
      {"''", "'\\'''\\''"},
      {"\\ \" $ ` \n", "\\ \" $ ` \n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escape_for_single_quotes(c.text), c.escaped) << c.text;
    EXPECT_EQ(single_quoted(c.text), "'" + c.escaped + "'") << c.text;
  }
}

// What `shell -c script` prints on standard output.
std::string shell_output(const char* shell, const std::string& script) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) ADD_FAILURE() << "pipe";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  // The child needs only the write end, now its standard output.
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::vector<char*> argv = {const_cast<char*>(shell), const_cast<char*>("-c"), const_cast<char*>(script.c_str()),
                             nullptr};
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, shell, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go before reading, or the loop below would never see
  // the end of the stream.
  close(pipe_ends[1]);
  std::string output;
  char chunk[4096];
  // Reads before waiting, so a child with more output than the pipe holds cannot block.
  for (ssize_t count; (count = read(pipe_ends[0], chunk, sizeof chunk)) > 0;) output.append(chunk, count);
  close(pipe_ends[0]);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << shell;
    return output;
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shell << " -c " << script;
  return output;
}

TEST(ShellQuote, HostileTextsReachTheCommandAsOneWordByteForByte) {
  const std::vector<std::string> texts = {
      "'",
      "''''",
      "it's a 'quoted' word",
      "$(touch /tmp/velmar-quote-marker)",
      "`id`",
      "${HOME} $0 $$ $@",
      "line one\nline two\n",
      "  spaces   around  ",
      "back\\slash\\\\ and \\'",
      "-n",
      "--version",
      "-e \\n",
      "\"double\" quotes",
      "; rm -rf / & | > < * ? [a] ~ # !",
      "\t\r\x01\x7f",
      "\xff\xfe\x80 not UTF-8 \xc3",
      "caf\xc3\xa9 \xe2\x82\xac",
      std::string(2000, '\''),
  };
  for (const char* shell : {"dash", "bash"}) {
    for (const auto& text : texts) {
      // printf %s adds no newline, so trailing blanks and newlines in the text are compared too.
      EXPECT_EQ(shell_output(shell, "printf %s " + single_quoted(text)), text) << shell;
    }
  }
}

TEST(ShellQuote, SeveralQuotedWordsStaySeparate) {
  // printf repeats its format for each argument, so the brackets show the word boundaries and the
  // empty word still prints [].
  const std::string script = "printf '[%s]' " + single_quoted("a b") + " " + single_quoted("c'd") + " " +
                             single_quoted("");
  EXPECT_EQ(shell_output("dash", script), "[a b][c'd][]");
}

}  // namespace
}  // namespace velmar::ssh
