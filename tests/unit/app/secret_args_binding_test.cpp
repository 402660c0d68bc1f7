// Secret arguments are read from wiped holders, never left in the argument tree.
#include "app/command_args.hpp"

#include <gtest/gtest.h>

namespace velmar::app {
namespace {

// Secrets come in by two routes, taken from the bridge's JSON beforehand or found in the tree by
// the constructor, and both are read back through the same calls.
TEST(SecretArgsBinding, SecretsLeaveTheTreeAndAreReadFromTheirHolders) {
  runtime::SecretArgs from_bridge;
  Json sent = {{"keyPassphrase", "phrase-from-bridge"}};
  from_bridge.take_from(sent);
  CommandArgs args("sftp_connect", {{"host", "h"}, {"password", "pw-in-tree"}}, std::move(from_bridge));

  // The password given in the tree is gone from it once the constructor returns, so printing or
  // copying the raw arguments cannot carry it along.
  EXPECT_EQ(args.raw(), (Json{{"host", "h"}}));
  EXPECT_EQ(args.optional<runtime::SecretText>("password")->view(), "pw-in-tree");
  EXPECT_EQ(args.required<runtime::SecretText>("keyPassphrase").view(), "phrase-from-bridge");
  // Read twice: each reading is a copy, the holder keeps its own.
  EXPECT_EQ(args.optional<runtime::SecretText>("password")->view(), "pw-in-tree");
  EXPECT_FALSE(args.optional<runtime::SecretText>("secret").has_value());
}

// An absent secret and a null one both read as empty through `optional`, but a value of the wrong
// type is an error even there.
TEST(SecretArgsBinding, BadOrMissingSecretsGetTheUsualTexts) {
  CommandArgs args("sftp_connect", {{"password", 5}, {"secret", nullptr}});
  try {
    (void)args.optional<runtime::SecretText>("password");
    // Reached only if the call above did not throw.
    FAIL() << "a number was taken for a password";
  } catch (const CommandError& error) {
    // `rfind` with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(std::string(error.what()).rfind("invalid args `password` for command `sftp_connect`: ", 0), 0u)
        << error.what();
  }
  EXPECT_FALSE(args.optional<runtime::SecretText>("secret").has_value());
  try {
    (void)args.required<runtime::SecretText>("keyPassphrase");
    FAIL() << "a missing passphrase was accepted";
  } catch (const CommandError& error) {
    EXPECT_STREQ(error.what(), "command sftp_connect missing required key keyPassphrase");
  }
}

}  // namespace
}  // namespace velmar::app
