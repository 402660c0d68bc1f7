/*
 * Checks how extra windows are placed, opened and given their profile, along with the accent and
 * system label commands. The pure functions come first, then the commands as dispatched through
 * the command table. Opening a window crosses threads: the command starts on the runtime, posts
 * the creation to the main thread and answers with its outcome, so the fixture has to play the
 * main thread's part. A window's number decides both its label and its position, and a profile
 * given at opening is kept under that label until it is read.
 */
#include "app/window_commands.hpp"

#include "platform/os_label.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <set>

namespace velmar::app {
namespace {

TEST(ExtraWindowSpec, LabelsAndCascade) {
  struct Case {
    std::uint64_t number;
    const char* label;
    int x;
    int y;
  };
  // The offset is 28 pixels times the number modulo 6, from a base of (120, 90). Number 5 gives
  // 120 + 140 = 260 and 90 + 140 = 230; numbers 6 and 12 are back at the base, so the cascade does
  // not walk off the screen.
  const Case cases[] = {{2, "w2", 176, 146}, {3, "w3", 204, 174}, {5, "w5", 260, 230},
                        {6, "w6", 120, 90},  {7, "w7", 148, 118}, {12, "w12", 120, 90}};
  for (const auto& c : cases) {
    platform::WindowSpec window_plan = extra_window_spec(c.number);
    EXPECT_EQ(window_plan.label, c.label);
    EXPECT_EQ(window_plan.x, c.x) << c.label;
    EXPECT_EQ(window_plan.y, c.y) << c.label;
    EXPECT_EQ(window_plan.title, "Velmar");
    EXPECT_EQ(window_plan.page, "index.html");
    EXPECT_EQ(window_plan.width, 1200);
    EXPECT_EQ(window_plan.height, 800);
  }
}

// Accepted names use lower-case ASCII letters, digits and hyphens, 1 to 32 characters long. The
// rows at 32 and 33 pin the upper limit.
TEST(Accent, Alphabet) {
  const std::pair<std::string, bool> cases[] = {
      {"jade", true},
      {"a", true},
      {"rose-2", true},
      {std::string(32, 'a'), true},
      {"", false},
      {std::string(33, 'a'), false},
      {"Jade", false},
      {"jade vert", false},
      {"\xC3\xA9" "meraude", false},
      {"jade_2", false},
  };
  for (const auto& [accent, valid] : cases) EXPECT_EQ(is_valid_accent(accent), valid) << accent;
}

class WindowCommands : public ::testing::Test {
 protected:
  // The app starts with the window `main` already there, so the first window opened by a test is
  // `w2`.
  WindowCommands() : app({{"main", {0, 0, 1200, 800}, 1}}) {}

  // Runs window_open as the host would: the command on the runtime, the
  // window creation on this (main) thread.
  test::Answer open(Json args) {
    test::AnswerBox box;
    EXPECT_TRUE(app.dispatch("window_open", std::move(args), box));
    // The creation must run before the wait below: the command's answer depends on it, and nothing
    // else in the test runs the main thread's queue.
    EXPECT_TRUE(app.main_thread.run_next()) << "the creation was posted to the main thread";
    auto answer = box.wait();
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(test::Answer{});
  }
  // For commands that answer during the dispatch itself: `now` does not wait, so a late answer
  // fails the expectation. An error comes back as a string starting with `error: `, which lets one
  // comparison cover both outcomes.
  Json sync(const std::string& name, Json args) {
    test::AnswerBox box;
    EXPECT_TRUE(app.dispatch(name, std::move(args), box));
    auto answer = box.now();
    EXPECT_TRUE(answer.has_value());
    if (!answer) return nullptr;
    return answer->ok ? answer->value : Json("error: " + answer->error);
  }

  test::TestApp app;
};

TEST_F(WindowCommands, OpenCreatesCascadedWindowsOnTheMainThread) {
  std::vector<std::string> labels;
  for (int i = 0; i < 5; ++i) {
    auto answer = open(Json::object());
    ASSERT_TRUE(answer.ok) << answer.error;
    labels.push_back(answer.value.get<std::string>());
  }
  // Five openings use the numbers 2 to 6, just enough for the last one to wrap round to the base
  // position.
  EXPECT_EQ(labels, (std::vector<std::string>{"w2", "w3", "w4", "w5", "w6"}));
  auto created = app.windows.created();
  ASSERT_EQ(created.size(), 5u);
  EXPECT_EQ(created[0].x, 176);
  EXPECT_EQ(created[0].y, 146);
  EXPECT_EQ(created[4].x, 120);
  EXPECT_EQ(created[4].y, 90);
  // The test thread stands for the main thread, so each creation must have happened on it and none
  // on a runtime thread.
  for (auto thread : app.windows.creating_threads()) EXPECT_EQ(thread, std::this_thread::get_id());
  EXPECT_EQ(sync("window_boot_profile", {{"label", "w2"}}), nullptr) << "a blank window records nothing";
}

TEST_F(WindowCommands, BootProfileIsTakenOnce) {
  auto answer = open({{"profileId", "prod-web"}});
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(answer.value, "w2");
  // Asking for a window without a profile gives null and leaves the one kept for `w2` in place.
  EXPECT_EQ(sync("window_boot_profile", {{"label", "main"}}), nullptr);
  EXPECT_EQ(sync("window_boot_profile", {{"label", "w2"}}), "prod-web");
  EXPECT_EQ(sync("window_boot_profile", {{"label", "w2"}}), nullptr);

  EXPECT_EQ(open({{"profileId", nullptr}}).value, "w3");
  EXPECT_EQ(sync("window_boot_profile", {{"label", "w3"}}), nullptr);
  EXPECT_EQ(sync("window_boot_profile", Json::object()), "error: command window_boot_profile missing required key label");
}

// The number is used up before the creation is tried. After `w2` fails, the next window is `w3`,
// and no profile stays behind under the label that never got a window.
TEST_F(WindowCommands, FailedCreationSpendsTheNumberAndRecordsNothing) {
  app.windows.fail_creation("display gone");
  auto failed = open({{"profileId", "p1"}});
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error, "Ouverture de la fenêtre impossible : display gone");
  EXPECT_EQ(sync("window_boot_profile", {{"label", "w2"}}), nullptr);

  app.windows.fail_creation(std::nullopt);
  EXPECT_EQ(open({{"profileId", "p1"}}).value, "w3");
  EXPECT_EQ(sync("window_boot_profile", {{"label", "w3"}}), "p1");
}

TEST_F(WindowCommands, ConcurrentOpensGetDistinctLabels) {
  std::vector<test::AnswerBox> boxes(8);
  for (auto& box : boxes) app.dispatch("window_open", Json::object(), box);
  // All eight commands are dispatched before the first creation runs, so they are in flight
  // together while their numbers are handed out.
  for (std::size_t i = 0; i < boxes.size(); ++i) ASSERT_TRUE(app.main_thread.run_next());
  std::set<std::string> labels;
  for (auto& box : boxes) {
    auto answer = box.wait();
    ASSERT_TRUE(answer && answer->ok);
    labels.insert(answer->value.get<std::string>());
  }
  EXPECT_EQ(labels.size(), boxes.size());
  // Eight distinct labels that include `w2` and `w9` are the numbers 2 to 9 without a gap.
  EXPECT_TRUE(labels.count("w2") && labels.count("w9"));
}

TEST_F(WindowCommands, DockIconAcceptsOnlyAccentNames) {
  const std::pair<Json, std::string> cases[] = {
      {{{"accent", "jade"}}, ""},
      {{{"accent", "Jade"}}, "Accent refusé."},
      {{{"accent", std::string(33, 'j')}}, "Accent refusé."},
      {Json::object(), "command set_dock_icon missing required key accent"},
  };
  for (const auto& [args, error] : cases) {
    test::AnswerBox box;
    ASSERT_TRUE(app.dispatch("set_dock_icon", args, box));
    auto answer = box.wait();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->ok, error.empty()) << args.dump();
    // On success the expected text is empty, so this also checks that no error text comes with a
    // good answer.
    EXPECT_EQ(answer->error, error);
    if (answer->ok) {
      EXPECT_EQ(answer->value, nullptr);
    }
  }
}

TEST_F(WindowCommands, OsLabelIsTheHostsLabel) {
  Json label = sync("system_os_label", Json::object());
  EXPECT_EQ(label, platform::os_version_label());
  EXPECT_NE(label.get<std::string>().find(" (build "), std::string::npos);
}

}  // namespace
}  // namespace velmar::app
