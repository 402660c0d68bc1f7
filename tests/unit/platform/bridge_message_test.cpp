// A message's secrets leave every buffer the bridge owns as soon as it is read.
#include "platform/bridge_message.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace velmar::platform {
namespace {

bool all_zero(const std::string& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

TEST(BridgeMessage, SecretsLeaveTheTextAndTheTreeAsItIsRead) {
  struct Case {
    const char* what;
    std::string key;
    std::string secret;
    bool complete;  // false: the text stops right after the secret
  };
  // Short secrets live in a string's inline buffer, long ones on the heap: both are wiped.
  const Case cases[] = {
      {"short password", "password", "pw-3f9a", true},
      {"long password", "password", std::string(40, 'p') + "-7c21", true},
      {"key passphrase", "keyPassphrase", "phrase-0e6b1d44c9", true},
      {"profile secret", "secret", "s3cr3t-d00d", true},
      {"text cut after the secret", "password", "cut-5aa1b2c3d4e5f6", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = R"({"frame":"tok","call":{"cmd":"sftp_connect","args":{"host":"h",")" + c.key + R"(":")" +
                       c.secret + '"';
    if (c.complete) text += R"(,"port":22}}})";
    const std::size_t length = text.size();

    BridgeMessage message = read_bridge_message(text);

    EXPECT_EQ(text.size(), length);
    EXPECT_TRUE(all_zero(text)) << "the message text still holds bytes";
    EXPECT_EQ(message.value.dump().find(c.secret), std::string::npos) << message.value.dump();
    const runtime::SecretText* held = message.secrets.find(c.key);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->view(), c.secret);
    if (c.complete) {
      EXPECT_EQ(message.value["call"]["args"], (Json{{"host", "h"}, {"port", 22}}));
      EXPECT_EQ(message.value["call"]["cmd"], "sftp_connect");
    } else {
      EXPECT_TRUE(message.value.is_null());
    }
  }
}

TEST(BridgeMessage, OtherTextsAndArgumentsStayAsSent) {
  struct Case {
    const char* what;
    std::string text;
    Json expected;
  };
  const Case cases[] = {
      // A secret key that is not a text stays, so that its reading reports the argument error.
      {"password as a number", R"({"call":{"cmd":"c","args":{"password":5}}})",
       Json{{"call", {{"cmd", "c"}, {"args", {{"password", 5}}}}}}},
      // Only the call's arguments carry secrets.
      {"password outside the arguments", R"({"frame":"x","password":"kept"})", Json{{"frame", "x"}, {"password", "kept"}}},
      {"not JSON", "{oops", nullptr},
      {"empty text", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = c.text;
    BridgeMessage message = read_bridge_message(text);
    EXPECT_TRUE(all_zero(text));
    EXPECT_EQ(message.value, c.expected);
    EXPECT_TRUE(message.secrets.empty());
  }
  // No text at all (the view gave none).
  EXPECT_TRUE(read_bridge_message({}).value.is_null());
}

}  // namespace
}  // namespace velmar::platform
