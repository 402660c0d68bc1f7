// The texts transfers answer: the digest reply's judgement, the outcome's
// debugging notation in the log line, and the path tests.
#include "runtime/command_error.hpp"
#include "transfer/byte_size.hpp"
#include "transfer/remote_digest.hpp"
#include "transfer/transfer_outcome.hpp"
#include "transfer/transfer_paths.hpp"

#include <gtest/gtest.h>

namespace velmar::transfer {
namespace {

// Folds the digest and the refusal message into one string, so a single table can hold both
// outcomes.
std::string answer_or_error(std::uint32_t status, std::string_view output) {
  try {
    return judge_digest_run(status, output, "/a b");
  } catch (const CommandError& error) {
    return error.what();
  }
}

TEST(TransferTexts, DigestRunsAreJudgedInOrder) {
  const std::string lower(64, 'a');
  const std::string unreadable = "Réponse d'empreinte illisible.";
  const std::string no_tool = "Le serveur n'a ni sha256sum ni shasum : vérification impossible.";
  struct Case {
    std::uint32_t status;
    std::string output;
    std::string answer;
  };
  // The order shows where cases overlap: the VELMAR_NO_SHA marker or status 127 wins even when the
  // output holds a valid digest. Otherwise status 0 needs a first word of exactly 64 hex digits,
  // returned in lower case. Any other status quotes the trimmed output, or gives the code when
  // that is blank.
  const Case cases[] = {
      {0, lower + "  /a b\n", lower},
      {0, "\n  " + std::string(64, 'F') + " x", std::string(64, 'f')},
      {0, std::string(63, 'a'), unreadable},
      {0, std::string(65, 'a'), unreadable},
      {0, std::string(63, 'a') + "g", unreadable},
      {0, "", unreadable},
      {0, lower + "\nVELMAR_NO_SHA", no_tool},
      {127, lower, no_tool},
      {1, "  sha256sum: /a b: No such file\n", "Empreinte impossible : sha256sum: /a b: No such file"},
      {2, " \n", "Empreinte de /a b impossible (code 2)."},
  };
  for (const Case& c : cases) EXPECT_EQ(answer_or_error(c.status, c.output), c.answer) << c.output;
}

TEST(TransferTexts, CommandQuotesThePathOnceForEachTool) {
  // Inside single quotes the shell leaves $x alone. The quote in the path closes the string, adds
  // an escaped quote and reopens it. Redirection feeds the file in, so the tool gets no file name
  // to interpret.
  EXPECT_EQ(remote_digest_command("/it's $x"),
            "if command -v sha256sum >/dev/null 2>&1; then sha256sum < '/it'\\''s $x'; elif command -v shasum "
            ">/dev/null 2>&1; then shasum -a 256 < '/it'\\''s $x'; else echo VELMAR_NO_SHA >&2; exit 127; fi");
}

TEST(TransferTexts, OutcomeInDebuggingNotation) {
  EXPECT_EQ(debug_notation({42, ""}), "Ok(42)");
  // Quotes, backslashes and the newline come out escaped, which keeps the outcome on one log line.
  EXPECT_EQ(debug_notation({std::nullopt, "a \"b\" \\ c\nd"}), R"(Err("a \"b\" \\ c\nd"))");
}

TEST(TransferTexts, PathTests) {
  // Only a component that is exactly ".." is refused; "..." and "." pass.
  EXPECT_NO_THROW(check_transfer_local_path("/home/u/.../a/./b"));
  std::string refusal;
  try {
    check_transfer_local_path("/home/u/../b");
  } catch (const CommandError& error) {
    refusal = error.what();
  }
  EXPECT_EQ(refusal, "Chemin refusé (composant « .. ») : /home/u/../b");
  // The bridge check also demands an absolute path, so empty and relative ones fail, while
  // "/a/..b" passes because its last component merely starts with dots.
  for (const char* refused : {"", "rel/a", "/a/../b", "/a/.."}) EXPECT_THROW(check_bridge_path(refused), CommandError);
  for (const char* passes : {"/", "/a//b", "/a/./b", "/a/..b"}) EXPECT_NO_THROW(check_bridge_path(passes));
}

// Written as the page writes sizes, so a message and the transfer list agree.
TEST(TransferTexts, SizesForPeopleFollowThePagesRule) {
  // Units step by 1024 and show one decimal, except plain bytes: 1536 / 1024 gives 1.5 Ko. "To" is
  // the last unit reached, so 2^55 stays in it as 32768.0.
  const std::pair<std::uint64_t, std::string> cases[] = {
      {0, "0 o"},
      {1023, "1023 o"},
      {1024, "1.0 Ko"},
      {1536, "1.5 Ko"},
      {2 * 1024 * 1024, "2.0 Mo"},
      {(std::uint64_t{5} << 30) + (std::uint64_t{1} << 29), "5.5 Go"},
      {std::uint64_t{8} << 40, "8.0 To"},
      {std::uint64_t{1} << 55, "32768.0 To"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(size_for_people(bytes), text) << bytes;
}

}  // namespace
}  // namespace velmar::transfer
