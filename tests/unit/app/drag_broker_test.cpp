/*
 * Feeds pointer positions to drag_feed and checks which window it names and which events reach the
 * windows. A feed turns the caller's CSS pixels into a screen point, looks for another visible
 * window there, then acts on the phase. DragBroker remembers the window last sent a drag-over, so
 * the outcome of a feed depends on the ones before it. FocusOrder settles overlaps. Tests
 * therefore clear the recorded events after their setup feeds, so that the lists they compare hold
 * just the step under test.
 */
#include "app/drag_broker.hpp"

#include "app/focus_order.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

namespace velmar::app {
namespace {

using test::FakeWindow;
using test::RecordedEvent;
using test::to_window;

// The text key is present even when no text was fed; it is then null, and the comparisons rely on
// that.
Json over(Json x, Json y, Json text = nullptr) { return {{"x", x}, {"y", y}, {"text", text}}; }
Json dropped(Json x, Json y, Json payload) { return {{"x", x}, {"y", y}, {"payload", payload}}; }

// The calling window `main` at (100, 100) with scale 2, so that test points
// stay exact; a feed (cx, cy) from main is the screen point (100 + 2 cx, 100 + 2 cy).
std::vector<FakeWindow> desktop() {
  // The caller main covers x 100..1299 and y 100..999, so w2 lies wholly inside it, and finding w2
  // shows that the caller itself is passed over. The hidden window overlaps nothing, so a miss
  // there can only come from its visibility.
  return {
      {"main", {100, 100, 1200, 900}, 2},
      {"w2", {115, 130, 400, 300}, 1},       // screen x 115..514, y 130..429
      {"w3", {1400, 100, 600, 500}, 1},      // screen x 1400..1999
      {"w4", {1700, 300, 600, 500}, 2},      // overlaps w3 on x 1700..1999, y 300..599
      {"hidden", {3000, 100, 500, 500}, 1, false},
  };
}

// cx, cy of main for a screen point.
double local_x(double screen_x) { return (screen_x - 100) / 2; }
// Inverse of the caller's conversion: screen 200 gives 50, and 100 + 2 * 50 is 200 again. Halving
// is exact for these values, even 515 becoming 207.5, so the edge tests do not suffer from
// rounding.
double local_y(double screen_y) { return (screen_y - 100) / 2; }

class DragFeed : public ::testing::Test {
 protected:
  DragFeed() : app(desktop()) {}

  // Calls drag_feed directly, without dispatch, always as main. Extra carries the optional text or
  // payload; cx, cy and phase are written after it and would replace the same keys in it.
  Json feed(double screen_x, double screen_y, const std::string& phase, Json extra = Json::object()) {
    Json args = extra;
    args["cx"] = local_x(screen_x);
    args["cy"] = local_y(screen_y);
    args["phase"] = phase;
    auto context = app.context("main");
    return drag_feed(CommandArgs("drag_feed", args), context);
  }
  std::vector<RecordedEvent> events() { return app.events.events(); }
  std::optional<std::string> remembered() { return app.state.get<DragBroker>().remembered(); }
  void focus(const std::string& label) { app.state.get<FocusOrder>().focused(label); }

  test::TestApp app;
};

TEST(DragFeedScale, CallerScaleOneAndAHalfTargetScaleOne) {
  // (10, 20) at scale 1.5 from (100, 100) is the screen point (115, 130): w2's corner.
  test::TestApp app({{"main", {100, 100, 800, 600}, 1.5}, {"w2", {115, 130, 400, 300}, 1}});
  auto context = app.context("main");
  Json answer = drag_feed(CommandArgs("drag_feed", {{"cx", 10}, {"cy", 20}, {"phase", "move"}}), context);
  EXPECT_EQ(answer, "w2");
  // 100 + 10 * 1.5 = 115 and 100 + 20 * 1.5 = 130, which is w2's origin, so the point inside w2 is
  // (0, 0).
  EXPECT_EQ(app.events.events(), (std::vector{to_window("w2", "flotte:drag-over", over(0.0, 0.0))}));
  EXPECT_EQ(app.state.get<DragBroker>().remembered(), "w2");
}

TEST_F(DragFeed, TargetScaleTurnsPhysicalPixelsIntoCssPixels) {
  EXPECT_EQ(feed(200, 200, "move"), "w2");
  app.events.clear();
  // w4 has scale 2: 340 physical pixels into it are 170 CSS pixels.
  EXPECT_EQ(feed(2040, 520, "move", {{"text", "3 éléments"}}), "w4");
  // The vertical value follows the same way: (520 - 300) / 2 = 110. At x 2040 the point is past
  // w3's right edge, so the overlap plays no part.
  EXPECT_EQ(events(), (std::vector{to_window("w2", "flotte:drag-leave"),
                                   to_window("w4", "flotte:drag-over", over(170.0, 110.0, "3 éléments"))}));
  EXPECT_EQ(remembered(), "w4");
}

TEST_F(DragFeed, OverlapGoesToTheMostRecentlyFocusedWindow) {
  // (1800, 400) lies in w3 and w4.
  EXPECT_EQ(feed(1800, 400, "other"), "w3") << "neither focused: the first met in the walk";
  // The phase "other" returns the window under the pointer without sending drag-over or
  // remembering it, so the focus order can be varied here without leaving events behind.
  focus("w4");
  EXPECT_EQ(feed(1800, 400, "other"), "w4") << "a focused window beats one never focused";
  focus("w3");
  // The caller is now the most recently focused, but it does not contain the point, so the next
  // label in the order, w3, decides.
  focus("main");
  EXPECT_EQ(feed(1800, 400, "other"), "w3");
  focus("w4");
  EXPECT_EQ(feed(1800, 400, "move"), "w4");
  // The single event of the whole test comes from the "move" feed: (1800 - 1700) / 2 = 50 and (400
  // - 300) / 2 = 50.
  EXPECT_EQ(events(), (std::vector{to_window("w4", "flotte:drag-over", over(50.0, 50.0))}));
}

TEST_F(DragFeed, MovingOnSendsTheLeaveBeforeTheNextOver) {
  EXPECT_EQ(feed(200, 200, "move"), "w2");
  // Staying over the same window repeats the drag-over with the new point and sends no leave in
  // between.
  EXPECT_EQ(feed(200, 210, "move"), "w2");
  EXPECT_EQ(feed(1500, 200, "move"), "w3");
  // Outside all windows there is no one to send a drag-over to, but w3 must still hear that the
  // drag has left, and the memory is emptied.
  EXPECT_EQ(feed(5000, 5000, "move"), nullptr);
  EXPECT_EQ(remembered(), std::nullopt);
  EXPECT_EQ(events(), (std::vector{
                          to_window("w2", "flotte:drag-over", over(85.0, 70.0)),
                          to_window("w2", "flotte:drag-over", over(85.0, 80.0)),
                          to_window("w2", "flotte:drag-leave"),
                          to_window("w3", "flotte:drag-over", over(100.0, 100.0)),
                          to_window("w3", "flotte:drag-leave"),
                      }));
}

TEST_F(DragFeed, DropOverTheRememberedWindowFocusesItWithoutLeave) {
  Json payload = {{"connectionId", "c#1"}, {"copy", true}, {"entries", Json::array()}};
  feed(200, 200, "move");
  app.events.clear();
  // The drop itself ends the drag for w2, so a leave is not sent as well. Forgetting w2 keeps a
  // later feed from sending it a stray leave.
  EXPECT_EQ(feed(200, 200, "drop", {{"payload", payload}}), "w2");
  EXPECT_EQ(events(), (std::vector{to_window("w2", "flotte:drop", dropped(85.0, 70.0, payload))}));
  EXPECT_EQ(app.windows.focus_requests(), (std::vector<std::string>{"w2"}));
  EXPECT_EQ(remembered(), std::nullopt);
}

TEST_F(DragFeed, DropElsewhereLeavesTheRememberedWindowFirst) {
  feed(200, 200, "move");
  app.events.clear();
  // Without a payload argument the drop event still carries the key, set to null.
  EXPECT_EQ(feed(1500, 200, "drop"), "w3");
  EXPECT_EQ(events(), (std::vector{to_window("w2", "flotte:drag-leave"),
                                   to_window("w3", "flotte:drop", dropped(100.0, 100.0, nullptr))}));

  feed(200, 200, "move");
  app.events.clear();
  // With no target the payload goes nowhere; the remembered window gets its leave and nothing is
  // focused or dropped on.
  EXPECT_EQ(feed(5000, 5000, "drop", {{"payload", {1, 2}}}), nullptr) << "nothing under the pointer";
  EXPECT_EQ(events(), (std::vector{to_window("w2", "flotte:drag-leave")}));
  EXPECT_EQ(remembered(), std::nullopt);
}

TEST_F(DragFeed, CancelLeavesAndHasNoTarget) {
  feed(200, 200, "move");
  app.events.clear();
  // The feed uses a point inside w2 to show that cancel skips the target and does not merely fail
  // to find one.
  EXPECT_EQ(feed(200, 200, "cancel"), nullptr) << "no target even over a window";
  EXPECT_EQ(events(), (std::vector{to_window("w2", "flotte:drag-leave")}));
  EXPECT_EQ(remembered(), std::nullopt);
  EXPECT_TRUE(app.windows.focus_requests().empty());
}

TEST_F(DragFeed, UnknownPhaseFindsTheWindowButOnlyLeaves) {
  feed(200, 200, "move");
  app.events.clear();
  // The remembered window is cleared, not moved on to w3: w3 got no drag-over, so it must not be
  // owed a leave.
  EXPECT_EQ(feed(1500, 200, "hover"), "w3");
  EXPECT_EQ(events(), (std::vector{to_window("w2", "flotte:drag-leave")}));
  EXPECT_EQ(remembered(), std::nullopt);
}

TEST_F(DragFeed, HiddenWindowsTheCallerAndEdgesAreNoTargets) {
  EXPECT_EQ(feed(3100, 200, "move"), nullptr) << "hidden window";
  EXPECT_EQ(feed(900, 800, "move"), nullptr) << "only the caller is there";
  // Areas are half open: w2 starts at 115 and is 400 wide, so 514 is inside and 515 is not. In
  // height, 130 + 300 puts 430 outside.
  EXPECT_EQ(feed(515, 200, "move"), nullptr) << "x = client x + width";
  EXPECT_EQ(feed(200, 430, "move"), nullptr) << "y = client y + height";
  // Uses a phase that sends no drag-over, so the check for an empty event list at the end still
  // holds after a hit.
  EXPECT_EQ(feed(115, 130, "other"), "w2") << "the top-left corner is inside";
  EXPECT_EQ(feed(514, 429, "other"), "w2") << "the last pixel is inside";
  EXPECT_TRUE(events().empty());
}

TEST(DragFeedQueries, FailedQueriesOfOtherWindowsOnlySkipThem) {
  // The flags after the scale are: visible, then failure of the visibility, area, scale and focus
  // queries or requests. The three other windows share one area and the failing ones come first,
  // so the last is reached only if a failure skips one window and does not end the search.
  test::TestApp app({
      {"main", {0, 0, 100, 100}, 1},
      {"area-fails", {200, 0, 100, 100}, 1, true, false, true},
      {"scale-fails", {200, 0, 100, 100}, 1, true, false, false, true},
      {"visibility-fails", {200, 0, 100, 100}, 1, false, true},
  });
  auto context = app.context("main");
  Json answer = drag_feed(CommandArgs("drag_feed", {{"cx", 250}, {"cy", 50}, {"phase", "move"}}), context);
  EXPECT_EQ(answer, "visibility-fails") << "an unknown visibility counts as visible";
}

TEST(DragFeedQueries, FailedQueryOfTheCallerIsTheAnswer) {
  test::TestApp app({{"main", {0, 0, 100, 100}, 1, true, false, true}, {"w2", {0, 0, 100, 100}, 1}});
  // Planted directly, so that a leave sent by mistake would show up in the events or in the
  // memory.
  app.state.get<DragBroker>().remember("w2");
  auto context = app.context("main");
  try {
    // Even cancel, which needs no target, fails here: the caller is queried before the phase is
    // acted on, so neither events nor memory change.
    drag_feed(CommandArgs("drag_feed", {{"cx", 5}, {"cy", 5}, {"phase", "cancel"}}), context);
    ADD_FAILURE() << "no error";
  } catch (const CommandError& error) {
    // Both sides are C strings, so EXPECT_STREQ compares their text where EXPECT_EQ would compare
    // pointers.
    EXPECT_STREQ(error.what(), "client area unavailable: main");
  }
  EXPECT_TRUE(app.events.events().empty());
  EXPECT_EQ(app.state.get<DragBroker>().remembered(), "w2");
}

TEST(DragFeedQueries, FailuresToFocusOrEmitAreIgnored) {
  // The last flag makes focusing w2 fail; the request is still recorded, which shows that it was
  // tried.
  test::TestApp app({{"main", {0, 0, 100, 100}, 1}, {"w2", {200, 0, 100, 100}, 1, true, false, false, false, true}});
  app.events.set_failing(true);
  auto context = app.context("main");
  Json answer = drag_feed(CommandArgs("drag_feed", {{"cx", 250}, {"cy", 50}, {"phase", "drop"}}), context);
  EXPECT_EQ(answer, "w2");
  EXPECT_EQ(app.windows.focus_requests(), (std::vector<std::string>{"w2"}));
}

TEST(DragFeedQueries, CoordinatesThatAreNotFiniteAreNull) {
  // A scale of 0 makes 50 / 0 infinite for both coordinates. JSON has no infinity, so the event
  // goes out with null in their place.
  test::TestApp app({{"main", {0, 0, 100, 100}, 1}, {"w2", {200, 0, 100, 100}, 0}});
  auto context = app.context("main");
  drag_feed(CommandArgs("drag_feed", {{"cx", 250}, {"cy", 50}, {"phase", "move"}}), context);
  EXPECT_EQ(app.events.events(), (std::vector{to_window("w2", "flotte:drag-over", over(nullptr, nullptr))}));
}

TEST(DragFeedArgs, ArgumentErrors) {
  test::TestApp app({{"main", {0, 0, 100, 100}, 1}});
  auto context = app.context("main");
  struct Case {
    Json args;
    std::string error;
  };
  // The optional text is checked too: it may be absent or null, but a number is refused and not
  // turned into a string.
  const Case cases[] = {
      {{{"cy", 1}, {"phase", "move"}}, "command drag_feed missing required key cx"},
      {{{"cx", "1"}, {"cy", 1}, {"phase", "move"}},
       "invalid args `cx` for command `drag_feed`: invalid type: string \"1\", expected f64"},
      {{{"cx", 1}, {"cy", 1}, {"phase", "move"}, {"text", 3}},
       "invalid args `text` for command `drag_feed`: invalid type: integer `3`, expected a string"},
  };
  for (const auto& c : cases) {
    try {
      drag_feed(CommandArgs("drag_feed", c.args), context);
      ADD_FAILURE() << "no error for " << c.args.dump();
    } catch (const CommandError& error) {
      EXPECT_EQ(error.what(), c.error);
    }
  }
  // Integers are numbers too; text and payload may be null.
  EXPECT_EQ(drag_feed(CommandArgs("drag_feed", {{"cx", 1}, {"cy", 1.5}, {"phase", "move"}, {"text", nullptr},
                                                {"payload", nullptr}}),
                      context),
            nullptr);
}

TEST(FocusOrderHook, MostRecentFirstEachLabelOnce) {
  FocusOrder order;
  order.focused("main");
  order.focused("w2");
  order.focused("w3");
  // Focusing a known label moves it to the front: w3, w2, main becomes w2, w3, main, and main
  // after that gives main, w2, w3.
  order.focused("w2");
  order.focused("main");
  EXPECT_EQ(order.snapshot(), (std::vector<std::string>{"main", "w2", "w3"}));
}

}  // namespace
}  // namespace velmar::app
