/*
 * Pins the wire format and the answers of issue reporting, from the command's JSON argument to the
 * outcome of a send. A JSON value becomes a Report through CommandArgs or read_json, report_body
 * turns that into the text to post, and report_outcome maps an HTTP status and response body to an
 * error code or to nothing. The last test calls send_report itself, with settings it refuses
 * before any network use. Expected texts are compared whole, so a changed word, member order or
 * separator fails a test.
 */
#include "report/report_send.hpp"

#include "app/command_args.hpp"

#include <gtest/gtest.h>

namespace velmar::report {
namespace {

// Gives back the text of whatever exception the argument read throws. An accepted report yields an
// empty string, which matches no expected text, so a value that wrongly parses fails its case
// instead of passing unnoticed.
std::string argument_error(const Json& report) {
  try {
    app::CommandArgs args("report_send", Json{{"report", report}});
    // The parsed Report is dropped; what counts is whether the read throws.
    args.required<Report>("report");
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

TEST(ReportArguments, ErrorTexts) {
  struct Case {
    Json report;
    const char* error;
  };
  // A report may come as an object or as an array of its nine members in order. A member given as
  // null counts as present with the wrong type, so it gets a type error instead of "missing
  // field". For arrays the length is judged both ways: 3 elements are too few, 10 are too many.
  const std::vector<Case> cases{
      {Json{{"title", "t"}, {"description", "d"}},
       "invalid args `report` for command `report_send`: missing field `kind`"},
      {Json{{"kind", "bug"}, {"description", "d"}},
       "invalid args `report` for command `report_send`: missing field `title`"},
      {Json{{"kind", nullptr}, {"title", "t"}, {"description", "d"}},
       "invalid args `report` for command `report_send`: invalid type: null, expected a string"},
      {Json{{"kind", "bug"}, {"title", 5}, {"description", "d"}},
       "invalid args `report` for command `report_send`: invalid type: integer `5`, expected a string"},
      {Json{{"kind", "bug"}, {"title", "t"}, {"description", "d"}, {"email", true}},
       "invalid args `report` for command `report_send`: invalid type: boolean `true`, expected a string"},
      {Json::array({"bug", "t", "d"}),
       "invalid args `report` for command `report_send`: invalid length 3, expected struct Report with 9 elements"},
      {Json::array({"bug", "t", "d", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}),
       "invalid args `report` for command `report_send`: invalid length 10, expected fewer elements in array"},
      {"bug", "invalid args `report` for command `report_send`: invalid type: string \"bug\", expected struct Report"},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.report.dump());
    EXPECT_EQ(argument_error(test_case.report), test_case.error);
  }
  try {
    // A missing "report" key has a text of its own, without the "invalid args" prefix that a
    // malformed value gets.
    app::CommandArgs("report_send", Json::object()).required<Report>("report");
    // FAIL returns from the test body after recording the failure, so the catch below does not
    // swallow it.
    FAIL();
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "command report_send missing required key report");
  }
}

// Kind is written as "type", and title and description stay even when blank. Other text members
// are dropped when they hold nothing but white space, Unicode spaces such as U+00A0 included, but
// are not trimmed otherwise: " a " keeps its spaces. Context is dropped when null, yet an empty
// object or array is kept.
TEST(ReportBody, MembersInOrderBlankOnesLeftOut) {
  struct Case {
    Json report;
    const char* body;
  };
  const Json base{{"kind", "bug"}, {"title", " "}, {"description", " "}};
  // Copies the base and overlays the extra members, so each case spells out just what differs from
  // it.
  auto with = [&](Json extra) {
    Json report = base;
    for (auto& [key, value] : extra.items()) report[key] = value;
    return report;
  };
  // The system name comes from report_body's second argument: a report claiming "Windows 95" still
  // yields "Debian 12", as does the "o" in the array form.
  const std::vector<Case> cases{
      {base, R"({"type":"bug","title":" ","description":" ","os":"Debian 12"})"},
      {with({{"details", nullptr}, {"zone", ""}, {"version", " \n\t"}, {"email", "\u00a0\u2003"}}),
       R"({"type":"bug","title":" ","description":" ","os":"Debian 12"})"},
      {with({{"details", " a "}, {"zone", "Explorateur"}, {"version", "1.4.0"}, {"email", "x@y.fr"}}),
       R"({"type":"bug","title":" ","description":" ","details":" a ","zone":"Explorateur","version":"1.4.0",)"
       R"("os":"Debian 12","email":"x@y.fr"})"},
      {with({{"os", "Windows 95"}, {"context", Json::object()}}),
       R"({"type":"bug","title":" ","description":" ","os":"Debian 12","context":{}})"},
      {with({{"context", Json::array()}, {"email", "m@n.fr"}}),
       R"({"type":"bug","title":" ","description":" ","os":"Debian 12","context":[],"email":"m@n.fr"})"},
      {with({{"context", nullptr}}), R"({"type":"bug","title":" ","description":" ","os":"Debian 12"})"},
      {Json::array({"idea", "Titre", "Écrire « ceci »", "d", "z", "v", "o", Json{{"k", 1}}, "e"}),
       R"({"type":"idea","title":"Titre","description":"Écrire « ceci »","details":"d","zone":"z","version":"v",)"
       R"("os":"Debian 12","context":{"k":1},"email":"e"})"},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.report.dump());
    EXPECT_EQ(report_body(read_json<Report>(test_case.report), "Debian 12"), test_case.body);
  }
}

TEST(ReportOutcome, StatusesAndRefusals) {
  struct Case {
    long status;
    // Empty when the response body was not read; the trace then shows "(unread)".
    std::optional<std::string> body;
    // Empty means the report was accepted.
    std::optional<std::string> answer;
  };
  // Of these statuses 201 alone is a success; 200 and 204 are answered as unavailable, with the
  // status after the \x1f separator. A 400 lists the refused fields by name in byte order, so
  // "Zone" comes before "zone", and falls back to the bare code when no names can be read, even if
  // valid JSON is followed by stray text. The literals are split after \x1f because a hex escape
  // takes in every hex digit that follows: "\x1f200" would be read as one escape.
  const std::vector<Case> cases{
      {201, std::nullopt, std::nullopt},
      {200, std::nullopt, "VELMAR_ERR:report_unavailable\x1f" "200"},
      {204, std::nullopt, "VELMAR_ERR:report_unavailable\x1f" "204"},
      {301, std::nullopt, "VELMAR_ERR:report_unavailable\x1f" "301"},
      {503, std::nullopt, "VELMAR_ERR:report_unavailable\x1f" "503"},
      {401, std::nullopt, "VELMAR_ERR:report_no_key"},
      {429, std::nullopt, "VELMAR_ERR:report_rate"},
      {400, R"({"issues":{"title":"trop long","email":["x"]},"other":1})", "VELMAR_ERR:report_invalid\x1f" "email, title"},
      {400, R"([{"zone":1,"Zone":2}])", "VELMAR_ERR:report_invalid\x1f" "Zone, zone"},
      {400, "", "VELMAR_ERR:report_invalid"},
      {400, "pas du JSON", "VELMAR_ERR:report_invalid"},
      {400, R"({"issues":["title"]})", "VELMAR_ERR:report_invalid"},
      {400, R"({"message":"non"})", "VELMAR_ERR:report_invalid"},
      {400, R"({"issues":{}})", "VELMAR_ERR:report_invalid"},
      {400, R"([])", "VELMAR_ERR:report_invalid"},
      {400, R"({"issues":{"title":1}} x)", "VELMAR_ERR:report_invalid"},
      {400, std::nullopt, "VELMAR_ERR:report_invalid"},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(std::to_string(test_case.status) + " " + test_case.body.value_or("(unread)"));
    EXPECT_EQ(report_outcome(test_case.status, test_case.body), test_case.answer);
  }
}

TEST(ReportSend, WithoutKeyOrHttpsEndpointNothingIsSent) {
  // Members not named here keep their defaults.
  Report report{.kind = "bug", .title = "t", .description = "d"};
  // Unreachable addresses: a call that tried to send would answer report_offline instead.
  EXPECT_EQ(send_report({.endpoint = "https://127.0.0.1:1/v1/issues", .key = ""}, report, "x"),
            "VELMAR_ERR:report_no_key");
  EXPECT_EQ(send_report({.endpoint = "", .key = "ab"}, report, "x"), "VELMAR_ERR:report_no_key");
  // A key is given here and the address is well formed, so the plain http scheme is enough for the
  // refusal.
  EXPECT_EQ(send_report({.endpoint = "http://127.0.0.1:1/v1/issues", .key = "ab"}, report, "x"),
            "VELMAR_ERR:report_no_key");
}

}  // namespace
}  // namespace velmar::report
