// Reports posted to the HTTPS fixture.
#include "report/report_send.hpp"

#include "../platform/https_fixture_support.hpp"
#include "stall_relay.hpp"

#include <gtest/gtest.h>

namespace velmar::report {
namespace {

using test::HttpsFolder;

constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef0123456789abcdef";

// Each test scripts the fixture's reply for v1/issues with shape(), posts the same report through
// send(), then checks the returned code, the requests the fixture recorded, or both. The settings
// are built anew for each test, so a test may change the key, endpoint or limits without touching
// the others.
class ReportSendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::https_fixture_up()) GTEST_SKIP() << "no HTTPS fixture (run inside tests/servers/https.sh)";
    server_.emplace();
    std::filesystem::create_directory(server_->path() / "v1");
    settings_ = {.endpoint = server_->url("v1/issues"), .key = std::string(kKey)};
  }
  // Gives nullopt when the report was accepted, otherwise an error code, followed by \x1f and a
  // detail where there is one.
  std::optional<std::string> send() { return send_report(settings_, report_, "Debian GNU/Linux 12"); }

  // Empty until SetUp has found the fixture up, so a skipped test builds no folder.
  std::optional<HttpsFolder> server_;
  ReportSettings settings_;
  Report report_{.kind = "bug", .title = "Le transfert s'arrête", .description = "Après 2 Go.", .email = "a@b.fr"};
};

TEST_F(ReportSendTest, StatusTable) {
  struct Case {
    std::string reply;
    std::optional<std::string> answer;
  };
  // A 200 is no success here: it ends like the 503, with the status as detail. The field names of
  // a 400 are expected as "email, title" though the reply gives title first. The literals are
  // split after \x1f because a hex escape takes every hex digit that follows, the 2 of "200" or
  // the e of "email" included.
  const std::vector<Case> cases{
      {R"({"status":201,"body":"{\"id\":7}"})", std::nullopt},
      {R"({"status":200})", "VELMAR_ERR:report_unavailable\x1f" "200"},
      {R"({"status":400,"body":"{\"issues\":{\"title\":\"x\",\"email\":\"y\"}}"})",
       "VELMAR_ERR:report_invalid\x1f" "email, title"},
      {R"({"status":400,"body":"pas du JSON"})", "VELMAR_ERR:report_invalid"},
      {R"({"status":401})", "VELMAR_ERR:report_no_key"},
      {R"({"status":429})", "VELMAR_ERR:report_rate"},
      {R"({"status":503})", "VELMAR_ERR:report_unavailable\x1f" "503"},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.reply);
    server_->shape("v1/issues", test_case.reply);
    EXPECT_EQ(send(), test_case.answer);
  }
  std::string recorded = server_->requests();
  EXPECT_NE(recorded.find("POST /" + server_->path().filename().string() + "/v1/issues HTTP/1.1"), std::string::npos);
  EXPECT_NE(recorded.find("X-Project-Key: " + std::string(kKey)), std::string::npos);
  EXPECT_NE(recorded.find("Content-Type: application/json"), std::string::npos);
  // Matched as one text, so the order of the fields counts too; kind travels as "type".
  EXPECT_NE(recorded.find(R"({"type":"bug","title":"Le transfert s'arrête","description":"Après 2 Go.",)"
                          R"("os":"Debian GNU/Linux 12","email":"a@b.fr"})"),
            std::string::npos);
}

TEST_F(ReportSendTest, RefusalBodyIsReadUpToItsLimit) {
  // The padding alone is 71,680 bytes. The title issue stands at the start, yet the bare code is
  // expected, as for a body that is not JSON.
  std::string issues = R"({"issues":{"title":"x"},"pad":")" + std::string(70 * 1024, 'p') + "\"}";
  server_->shape("v1/issues", Json{{"status", 400}, {"body", issues}}.dump());
  EXPECT_EQ(send(), "VELMAR_ERR:report_invalid");
}

TEST_F(ReportSendTest, RedirectIsNotFollowed) {
  // The target would answer 201, so a followed redirect would show as nullopt.
  server_->shape("elsewhere", R"({"status":201})");
  server_->shape("v1/issues", fmt::format(R"({{"status":301,"headers":{{"Location":"{}"}}}})", server_->url("elsewhere")));
  EXPECT_EQ(send(), "VELMAR_ERR:report_unavailable\x1f" "301");
  EXPECT_EQ(server_->requests().find("/elsewhere"), std::string::npos);
}

TEST_F(ReportSendTest, EmptyKeySendsNothing) {
  // The fixture would accept the report, so the error can only come from the empty key.
  server_->shape("v1/issues", R"({"status":201})");
  settings_.key.clear();
  EXPECT_EQ(send(), "VELMAR_ERR:report_no_key");
  EXPECT_EQ(server_->requests(), "");
}

TEST_F(ReportSendTest, UnreachableServiceIsOffline) {
  test::StallRelay silent(0, test::StallRelay::Mode::Silent);
  struct Case {
    const char* name;
    std::string endpoint;
  };
  const std::vector<Case> cases{
      {"refused port", "https://127.0.0.1:1/v1/issues"},
      {"untrusted certificate", server_->url("v1/issues", "VELMAR_HTTPS_UNTRUSTED_PORT")},
      {"silent server", fmt::format("https://127.0.0.1:{}/v1/issues", silent.port())},
  };
  // The silent server does not refuse, so a time limit has to end that attempt.
  settings_.limits.connect = std::chrono::milliseconds(1000);
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    settings_.endpoint = test_case.endpoint;
    EXPECT_EQ(send(), "VELMAR_ERR:report_offline");
  }
}

TEST_F(ReportSendTest, AnswerThatNeverComesIsOffline) {
  // The fixture reads the request, then keeps silent: the whole-exchange limit ends it. On a busy machine the
  // limit can run out before the request has even reached the fixture, so it doubles until the request arrives.
  server_->shape("v1/issues", R"({"hold":true})");
  // The tries run at 1.5, 3, 6, 12, 24 and 48 seconds; if the request is still missing after the
  // sixth, the assertion stops the loop.
  for (auto limit = std::chrono::milliseconds(1500);; limit *= 2) {
    settings_.limits.total = limit;
    EXPECT_EQ(send(), "VELMAR_ERR:report_offline");
    if (server_->requests().find("X-Project-Key") != std::string::npos) break;
    ASSERT_LT(limit, std::chrono::seconds(48)) << "the request never reached the fixture";
  }
}

}  // namespace
}  // namespace velmar::report
