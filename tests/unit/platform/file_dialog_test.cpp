/*
 * Checks two parsers behind the file dialog: one turns JSON filter options into glob patterns, the
 * other reads a JSON list of prepared answers.
 */
#include "platform/file_dialog.hpp"

#include <gtest/gtest.h>

namespace velmar::platform {
namespace {

// Only the first filter survives. The second has no usable extension, the third has no name and a
// text where a list belongs, and the last is not an object. Letters become pairs and digits stay,
// so "mp4" gives "*.[mM][pP]4".
TEST(FileDialog, FiltersBecomeCaseBlindPatterns) {
  const auto filters = dialog_filters(Json::parse(R"({"filters": [
    {"name": "JSON", "extensions": ["json", "mp4"]},
    {"name": "Odd", "extensions": ["*", "a b", "", "é", 3]},
    {"extensions": "json"},
    "json"
  ]})"));
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0].name, "JSON");
  EXPECT_EQ(filters[0].patterns, (std::vector<std::string>{"*.[jJ][sS][oO][nN]", "*.[mM][pP]4"}));
  EXPECT_TRUE(dialog_filters(Json::parse(R"({"directory": true})")).empty());
}

// An empty text inside the list is kept as an answer, and an empty list is valid. Anything other
// than a list made up of texts gives nullopt, even if just one element is wrong.
TEST(FileDialog, TestAnswersAreAListOfTexts) {
  struct Case {
    const char* text;
    std::optional<std::deque<std::string>> answers;
  };
  const Case cases[] = {
      {R"(["/tmp/a.json", "", "/tmp/b c.json"])", std::deque<std::string>{"/tmp/a.json", "", "/tmp/b c.json"}},
      {"[]", std::deque<std::string>{}},
      {"/tmp/a.json", std::nullopt},
      {R"(["/tmp/a.json", 3])", std::nullopt},
      {R"({"path": "/tmp/a.json"})", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_dialog_answers(c.text), c.answers) << c.text;
}

}  // namespace
}  // namespace velmar::platform
