/*
 * Runs https_fetch against a local HTTPS server whose answers the tests script, and checks both
 * what the caller gets and what the server logged. The fixture gives each test a fresh
 * HttpsFolder; a test first puts files or reply shapes in it, then fetches their URLs, then may
 * read the folder's request log to prove what was or was not sent. Expected failures pass through
 * one helper that turns the thrown HttpsError into its kind, so a table can pair a broken answer
 * with the kind it must give.
 */
#include "platform/https_client.hpp"

#include "https_fixture_support.hpp"
#include "stall_relay.hpp"

#include <gtest/gtest.h>

namespace velmar::platform {
namespace {

using test::HttpsFolder;

class HttpsClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::https_fixture_up()) GTEST_SKIP() << "no HTTPS fixture (run inside tests/servers/https.sh)";
    // Built here rather than as a plain member: the HttpsFolder constructor makes a directory
    // under the fixture's root, so it must not run when the fixture is absent and the test is
    // skipped.
    folder_.emplace();
  }
  std::optional<HttpsFolder> folder_;
};

// Catches HttpsError alone; another exception type escapes and fails the calling test. A fetch
// that returns normally is recorded as a failure, and Other is handed back just to have a value.
HttpsError::Kind failure_kind(const HttpsRequest& request, const HttpsLimits& limits, std::string* text = nullptr) {
  try {
    https_fetch(request, limits);
  } catch (const HttpsError& error) {
    if (text) *text = error.what();
    return error.kind();
  }
  ADD_FAILURE() << "the request succeeded";
  return HttpsError::Kind::Other;
}

TEST_F(HttpsClientTest, FetchesAndSendsTheBody) {
  folder_->shape("post", R"({"status":201,"body":"{\"ok\":true}"})");
  HttpsRequest request{.url = folder_->url("post"), .method = "POST", .headers = {"Content-Type: application/json"},
                       .body = R"({"title":"x"})"};
  HttpsResponse answer = https_fetch(request, {});
  EXPECT_EQ(answer.status, 201);
  EXPECT_EQ(answer.body, R"({"ok":true})");
  std::string recorded = folder_->requests();
  EXPECT_NE(recorded.find("POST /" + folder_->path().filename().string() + "/post HTTP/1.1"), std::string::npos);
  EXPECT_NE(recorded.find(R"({"title":"x"})"), std::string::npos);
}

TEST_F(HttpsClientTest, RedirectIsNotFollowedUnlessAsked) {
  folder_->serve("target", "arrived");
  folder_->shape("moved", fmt::format(R"({{"status":301,"headers":{{"Location":"{}"}}}})", folder_->url("target")));
  EXPECT_EQ(https_fetch({.url = folder_->url("moved")}, {}).status, 301);
  // Read before the second fetch, which does request /target and would make this check fail.
  EXPECT_EQ(folder_->requests().find("/target"), std::string::npos);
  HttpsResponse followed = https_fetch({.url = folder_->url("moved")}, {.follow_redirects = true});
  EXPECT_EQ(followed.status, 200);
  EXPECT_EQ(followed.body, "arrived");
}

TEST_F(HttpsClientTest, FailureTable) {
  folder_->serve("big", std::string(5000, 'x'));
  folder_->serve("cut", std::string(5000, 'x'));
  folder_->shape("cut", R"({"cut_after":100})");
  folder_->serve("stall", std::string(5000, 'x'));
  folder_->shape("stall", R"({"stall_after":10})");
  folder_->shape("to-http", fmt::format(R"({{"status":302,"headers":{{"Location":"http://127.0.0.1:{}/x"}}}})",
                                        test::env("VELMAR_HTTPS_PORT")));
  test::StallRelay silent(0, test::StallRelay::Mode::Silent);
  struct Case {
    const char* name;
    std::string url;
    HttpsLimits limits;
    HttpsError::Kind kind;
  };
  // The size row sits on the boundary: "big" holds 5000 bytes and the limit is 4999, one byte too
  // few. The timeout rows shorten their own limit to one second to keep the table quick.
  const std::vector<Case> cases{
      {"plain http", "http://127.0.0.1:" + test::env("VELMAR_HTTPS_PORT") + "/", {}, HttpsError::Kind::NotHttps},
      {"refused port", "https://127.0.0.1:1/", {}, HttpsError::Kind::Unreachable},
      {"untrusted certificate", folder_->url("big", "VELMAR_HTTPS_UNTRUSTED_PORT"), {}, HttpsError::Kind::Unreachable},
      {"body over the limit", folder_->url("big"), {.max_body = 4999}, HttpsError::Kind::TooLarge},
      {"cut short", folder_->url("cut"), {}, HttpsError::Kind::Truncated},
      {"stalled body", folder_->url("stall"), {.stall = std::chrono::seconds(1)}, HttpsError::Kind::TimedOut},
      {"silent server", fmt::format("https://127.0.0.1:{}/", silent.port()),
       {.connect = std::chrono::milliseconds(1000)}, HttpsError::Kind::TimedOut},
      {"redirect to http", folder_->url("to-http"), {.follow_redirects = true}, HttpsError::Kind::NotHttps},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    std::string text;
    EXPECT_EQ(failure_kind({.url = test_case.url}, test_case.limits, &text), test_case.kind) << text;
    EXPECT_FALSE(text.empty());
  }
  // The plain address was refused before any connection.
  EXPECT_EQ(folder_->requests().find("GET / "), std::string::npos);
}

}  // namespace
}  // namespace velmar::platform
