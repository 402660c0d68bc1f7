/*
 * Checks the shared clipboard from its JSON form to its commands. A clip is read from an object or
 * a positional array into a Clip, refused with an exact error text if its shape is wrong, and
 * written back with a fixed member order. The commands keep one clip in the app's state, replace
 * it on set and announce changes to all windows. The helpers build each broken input from one
 * valid sample, so a case differs from it in a single place.
 */
#include "app/remote_clipboard.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

namespace velmar::app {
namespace {

using test::to_all;

// The member order here is part of the fixture, because later tests compare dumped text with it.
Json sample_clip() {
  return Json::parse(R"({"mode":"cut","connectionId":"alice@web1:22#1","host":"web1","fromDir":"/var/www",
                         "entries":[{"name":"index.html","isDir":false},{"name":"assets","isDir":true}]})");
}

// The closing return turns a value that was accepted by mistake into a text mismatch, so a table
// row fails with a readable difference.
std::string read_error(const Json& value) {
  try {
    read_json<Clip>(value);
  } catch (const JsonReadError& error) {
    return error.what();
  }
  return "no error";
}

// The clip is taken by value, here and in with(), so a change stays in the returned copy.
Json without(Json clip, const std::string& key) {
  clip.erase(key);
  return clip;
}

Json with(Json clip, const std::string& key, Json value) {
  clip[key] = std::move(value);
  return clip;
}

TEST(ClipReader, ReadsObjectAndArrayForms) {
  // An unknown member is ignored and does not make the read fail.
  Clip clip = read_json<Clip>(with(sample_clip(), "extra", 1));
  EXPECT_EQ(clip.mode, "cut");
  EXPECT_EQ(clip.connection_id, "alice@web1:22#1");
  EXPECT_EQ(clip.host, "web1");
  EXPECT_EQ(clip.from_dir, "/var/www");
  ASSERT_EQ(clip.entries.size(), 2u);
  EXPECT_EQ(clip.entries[1].name, "assets");
  EXPECT_TRUE(clip.entries[1].is_dir);

  // In the array form position replaces the name: mode, connectionId, host, fromDir, entries, and
  // for an entry name, then isDir.
  Clip from_array = read_json<Clip>(Json::parse(R"(["copy","disk://local","Cet ordinateur","/home/a",[["x",true]]])"));
  EXPECT_EQ(from_array.mode, "copy");
  EXPECT_EQ(from_array.host, "Cet ordinateur");
  ASSERT_EQ(from_array.entries.size(), 1u);
  EXPECT_EQ(from_array.entries[0].name, "x");
  EXPECT_TRUE(from_array.entries[0].is_dir);

  EXPECT_TRUE(read_json<Clip>(with(sample_clip(), "entries", Json::array())).entries.empty());
}

TEST(ClipReader, ErrorTexts) {
  struct Case {
    Json value;
    std::string error;
  };
  // An absent member is "missing", while one set to null is a type error. Arrays are strict in
  // both directions: too few elements names the expected count, and too many is refused even when
  // the leading ones are valid, as in the row with 6. Entries follow the same rules, with 2
  // elements instead of 5.
  const Case cases[] = {
      {without(sample_clip(), "host"), "missing field `host`"},
      {without(sample_clip(), "entries"), "missing field `entries`"},
      {with(sample_clip(), "entries", Json::parse(R"([{"name":"a"}])")), "missing field `isDir`"},
      {with(sample_clip(), "entries", Json::parse(R"([{"name":"a","isDir":"true"}])")),
       "invalid type: string \"true\", expected a boolean"},
      {with(sample_clip(), "mode", 5), "invalid type: integer `5`, expected a string"},
      {with(sample_clip(), "fromDir", nullptr), "invalid type: null, expected a string"},
      {with(sample_clip(), "entries", Json::object()), "invalid type: map, expected a sequence"},
      {with(sample_clip(), "entries", Json::parse("[5]")), "invalid type: integer `5`, expected struct ClipEntry"},
      {Json("clip"), "invalid type: string \"clip\", expected struct Clip"},
      {Json(true), "invalid type: boolean `true`, expected struct Clip"},
      {Json(nullptr), "invalid type: null, expected struct Clip"},
      {Json::array(), "invalid length 0, expected struct Clip with 5 elements"},
      {Json::parse(R"(["copy","c","h","/"])"), "invalid length 4, expected struct Clip with 5 elements"},
      {Json::parse(R"(["copy","c","h","/",[],1])"), "invalid length 6, expected fewer elements in array"},
      {Json::parse(R"(["copy","c","h","/",[["a"]]])"), "invalid length 1, expected struct ClipEntry with 2 elements"},
      {Json::parse(R"(["copy","c","h","/",[["a",true,1]]])"), "invalid length 3, expected fewer elements in array"},
      {Json::parse(R"(["copy","c","h",1.5,[]])"), "invalid type: floating point `1.5`, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c.value), c.error) << c.value.dump();
}

TEST(ClipJson, MembersInThePagesOrder) {
  Clip clip = read_json<Clip>(with(sample_clip(), "extra", "dropped"));
  // Comparing the dumped text pins the member order as well as the values. The extra member is
  // gone because the output is built from the Clip, not from the JSON that was read.
  EXPECT_EQ(clip_to_json(clip).dump(),
            R"({"mode":"cut","connectionId":"alice@web1:22#1","host":"web1","fromDir":"/var/www",)"
            R"("entries":[{"name":"index.html","isDir":false},{"name":"assets","isDir":true}]})");
}

class ClipCommands : public ::testing::Test {
 protected:
  // Folds an error into a string with the prefix "error: ", so one comparison covers both
  // outcomes.
  Json call(const std::string& name, Json args) {
    test::AnswerBox box;
    EXPECT_TRUE(app.dispatch(name, std::move(args), box));
    auto answer = box.now();  // synchronous: answered before dispatch returned
    EXPECT_TRUE(answer.has_value());
    // The failure is already recorded above; returning here avoids reading an empty optional.
    if (!answer) return nullptr;
    return answer->ok ? answer->value : Json("error: " + answer->error);
  }

  test::TestApp app;
};

TEST_F(ClipCommands, SetGetClear) {
  EXPECT_EQ(call("clip_get", Json::object()), nullptr);

  // The two clips differ in mode, copy and then cut, so the later read shows that the second
  // replaced the first.
  EXPECT_EQ(call("clip_set", {{"clip", with(sample_clip(), "mode", "copy")}}), nullptr);
  EXPECT_EQ(call("clip_set", {{"clip", with(sample_clip(), "extra", 1)}}), nullptr);
  EXPECT_EQ(call("clip_get", Json::object()).dump(), sample_clip().dump())
      << "the second clip only, in the page's member order, without the extra member";
  // One event for each set; clip_get adds none.
  EXPECT_EQ(app.events.events(), (std::vector{to_all("clipboard:changed"), to_all("clipboard:changed")}));

  app.events.clear();
  EXPECT_EQ(call("clip_clear", nullptr), nullptr);
  EXPECT_EQ(call("clip_get", nullptr), nullptr);
  EXPECT_EQ(call("clip_clear", nullptr), nullptr) << "clearing an empty clipboard";
  // Both clears are announced, including the one that found the clipboard already empty.
  EXPECT_EQ(app.events.events(), (std::vector{to_all("clipboard:changed"), to_all("clipboard:changed")}));
}

TEST_F(ClipCommands, RefusedClipKeepsThePreviousOneAndEmitsNothing) {
  // A clip has to be stored first, otherwise a refused set that wiped the clipboard would go
  // unnoticed.
  call("clip_set", {{"clip", sample_clip()}});
  app.events.clear();

  EXPECT_EQ(call("clip_set", {{"clip", without(sample_clip(), "host")}}),
            "error: invalid args `clip` for command `clip_set`: missing field `host`");
  EXPECT_EQ(call("clip_set", Json::object()), "error: command clip_set missing required key clip");
  EXPECT_EQ(call("clip_set", {{"clip", nullptr}}),
            "error: invalid args `clip` for command `clip_set`: invalid type: null, expected struct Clip");
  // The argument is checked in full before the stored clip is touched, so none of the three
  // refusals changes it.
  EXPECT_EQ(call("clip_get", nullptr), sample_clip());
  EXPECT_TRUE(app.events.events().empty());
}

TEST_F(ClipCommands, LostEventStillAnswersNull) {
  // Events now fail to go out, yet both commands still answer null: the announcement is best
  // effort and does not turn into a command error.
  app.events.set_failing(true);
  EXPECT_EQ(call("clip_set", {{"clip", sample_clip()}}), nullptr);
  EXPECT_EQ(call("clip_clear", nullptr), nullptr);
}

}  // namespace
}  // namespace velmar::app
