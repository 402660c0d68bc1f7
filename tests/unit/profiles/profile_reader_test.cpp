/*
 * Checks how profile records are read from JSON and written back as text. Most reading cases go
 * through read_both_ways, which parses a text, reads it once by const reference and once by move,
 * and requires the same outcome; refusal and read_ok then narrow that outcome to the error text or
 * to the record. Refusals are compared letter for letter, so a new wording or a new order of
 * checks in the readers shows up here. The writer cases compare the compact text with its fixed
 * member order, and the last one feeds that text back to the reader.
 */
#include "profiles/profile_reader.hpp"
#include "profiles/profile_sub_record_reader.hpp"
#include "profiles/profile_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace velmar::profiles {
namespace {

// The five required members; the rest is appended per case.
const std::string kRequired = R"("id":"i","name":"n","host":"h","port":22,"user":"u")";

// An empty argument adds no comma, so it gives the bare five-member object. Other text is appended
// as it stands and must be one or more whole members: "keyPath":3 gives {"id":"i", ...
// ,"user":"u","keyPath":3}. A name already in kRequired would become a repeat, whose last value
// counts.
std::string with_required(const std::string& more) { return "{" + kRequired + (more.empty() ? "" : "," + more) + "}"; }

// Reads through both forms, which must agree; the borrowing form must leave
// the value as it was. Gives the record or the refusal text.
std::variant<Profile, std::string> read_both_ways(const std::string& text) {
  // Parsing lies outside both try blocks, so a text that is not JSON at all does not end up as a
  // refusal text. Being const, the value can only go to the borrowing form.
  const Json value = Json::parse(text);
  // A variant starts as its first alternative, here a default Profile; the try block or its
  // handler then puts the record or the refusal text in its place.
  std::variant<Profile, std::string> borrowed;
  try {
    borrowed = json_value_to_profile(value);
  } catch (const JsonReadError& error) {
    // The text is copied into a string because what() points into the exception, which is gone
    // once the handler ends.
    borrowed = std::string(error.what());
  }
  // A second parse gives an untouched value to compare with. The check also runs after a refusal,
  // so a reader that took strings out before it threw would be noticed.
  EXPECT_EQ(value, Json::parse(text)) << "the borrowing form changed its value: " << text;
  // The consuming form may empty what it reads, so it gets a copy of its own. Moving from the
  // const value would not do, since a const object cannot give up its contents.
  Json owned = value;
  std::variant<Profile, std::string> taken;
  try {
    taken = json_value_to_profile(std::move(owned));
  } catch (const JsonReadError& error) {
    taken = std::string(error.what());
  }
  // Variants are equal only when the same alternative is active and its contents match, so a
  // record against a refusal fails here, as do two refusals with different texts.
  EXPECT_EQ(borrowed, taken) << "the two forms disagree on " << text;
  return borrowed;
}

std::string refusal(const std::string& text) {
  auto result = read_both_ways(text);
  // An accepted record gives a marker that no row of the table expects, so a bad text that reads
  // without complaint fails the comparison and is easy to spot in the output.
  return std::holds_alternative<std::string>(result) ? std::get<std::string>(result) : "<read>";
}

Profile read_ok(const std::string& text) {
  auto result = read_both_ways(text);
  if (auto* error = std::get_if<std::string>(&result)) {
    // The fatal ASSERT macros need a function that returns void, so the failure is only recorded
    // here and the caller goes on with a default Profile. Follow-up failures in the same test may
    // come from that.
    ADD_FAILURE() << text << " refused: " << *error;
    return {};
  }
  return std::get<Profile>(result);
}

// One row of the refusal table: a label shown when the row fails, the whole JSON text, and the
// complete error text, not just a part of it.
struct RefusedCase {
  const char* what;
  std::string json;
  std::string error;
};

TEST(ProfileReader, RefusalsCarryTheReadersExactText) {
  // Arrays are read by position, and an element is checked before the length: ["i",5,"h"] is
  // refused for the 5 at index 1, not for being too short. Five elements are enough, yet the text
  // for a short array names all 21 members, so [] and the array of 4 both say 21. The row with
  // null favourites has 15 elements, which puts its last null at index 14, the place of favorites,
  // where a list may not be null.
  const RefusedCase cases[] = {
      // Not a record at all.
      {"string", R"("x")", R"(invalid type: string "x", expected struct Profile)"},
      {"number", "5", "invalid type: integer `5`, expected struct Profile"},
      {"null", "null", "invalid type: null, expected struct Profile"},
      {"boolean", "true", "invalid type: boolean `true`, expected struct Profile"},
      // Missing members, first absent in declared order.
      {"empty object", "{}", "missing field `id`"},
      {"no host, no user", R"({"id":"i","name":"n","port":22})", "missing field `host`"},
      {"no user", R"({"id":"i","name":"n","host":"h","port":22})", "missing field `user`"},
      {"no port", R"({"id":"i","name":"n","host":"h","user":"u"})", "missing field `port`"},
      {"Host is another name", R"({"id":"i","name":"n","Host":"h","port":22,"user":"u"})", "missing field `host`"},
      // Present members are read before absent ones are tested, in byte order of names.
      {"wrong type beats missing", R"({"user":5})", "invalid type: integer `5`, expected a string"},
      {"host before port", R"({"port":"22","host":1,"id":"i","name":"n","user":"u"})",
       "invalid type: integer `1`, expected a string"},
      // Wrong types and nulls.
      {"id null", R"({"id":null,"name":"n","host":"h","port":22,"user":"u"})",
       "invalid type: null, expected a string"},
      {"hasSecret null", with_required(R"("hasSecret":null)"), "invalid type: null, expected a boolean"},
      {"hasSecret string", with_required(R"("hasSecret":"yes")"),
       R"(invalid type: string "yes", expected a boolean)"},
      {"keyPath number", with_required(R"("keyPath":3)"), "invalid type: integer `3`, expected a string"},
      {"logo map", with_required(R"("logo":{})"), "invalid type: map, expected a string"},
      {"favorites null", with_required(R"("favorites":null)"), "invalid type: null, expected a sequence"},
      {"favorites map", with_required(R"("favorites":{})"), "invalid type: map, expected a sequence"},
      {"quickCommands null", with_required(R"("quickCommands":null)"), "invalid type: null, expected a sequence"},
      {"scriptOrder element", with_required(R"("scriptOrder":["a",1])"),
       "invalid type: integer `1`, expected a string"},
      {"scriptRowOrder element null", with_required(R"("scriptRowOrder":[null])"),
       "invalid type: null, expected a string"},
      // Port range and kind.
      {"port 70000", R"({"id":"i","name":"n","host":"h","port":70000,"user":"u"})",
       "invalid value: integer `70000`, expected u16"},
      {"port -1", R"({"id":"i","name":"n","host":"h","port":-1,"user":"u"})",
       "invalid value: integer `-1`, expected u16"},
      {"port 65536", R"({"id":"i","name":"n","host":"h","port":65536,"user":"u"})",
       "invalid value: integer `65536`, expected u16"},
      {"port string", R"({"id":"i","name":"n","host":"h","port":"22","user":"u"})",
       R"(invalid type: string "22", expected u16)"},
      {"port fraction", R"({"id":"i","name":"n","host":"h","port":22.5,"user":"u"})",
       "invalid type: floating point `22.5`, expected u16"},
      {"port null", R"({"id":"i","name":"n","host":"h","port":null,"user":"u"})", "invalid type: null, expected u16"},
      {"string escapes", R"({"id":"i","name":"n","host":"h","port":"a\"b\\c","user":"u"})",
       R"(invalid type: string "a\"b\\c", expected u16)"},
      // Array form.
      {"array of 4", R"(["i","n","h",22])", "invalid length 4, expected struct Profile with 21 elements"},
      {"empty array", "[]", "invalid length 0, expected struct Profile with 21 elements"},
      {"array type before length", R"(["i",5,"h"])", "invalid type: integer `5`, expected a string"},
      {"array of 22",
       R"(["i","n","h",22,"u",null,false,null,null,null,null,null,null,null,[],null,[],[],[],[],[],"extra"])",
       "invalid length 22, expected fewer elements in array"},
      {"array null favorites", R"(["i","n","h",22,"u",null,false,null,null,null,null,null,null,null,null])",
       "invalid type: null, expected a sequence"},
      {"array port range", R"(["i","n","h",70000,"u"])", "invalid value: integer `70000`, expected u16"},
      // Sub-records: their texts pass up unchanged.
      {"favorite string", with_required(R"("favorites":["x"])"),
       R"(invalid type: string "x", expected struct Favorite)"},
      {"favorite empty object", with_required(R"("favorites":[{}])"), "missing field `path`"},
      {"favorite Path", with_required(R"("favorites":[{"Path":"/a","label":"a"}])"), "missing field `path`"},
      {"favorite no label", with_required(R"("favorites":[{"path":"/a"}])"), "missing field `label`"},
      {"favorite icon number", with_required(R"("favorites":[{"path":"/a","label":"a","icon":1}])"),
       "invalid type: integer `1`, expected a string"},
      {"favorite array of 1", with_required(R"("favorites":[["/a"]])"),
       "invalid length 1, expected struct Favorite with 3 elements"},
      {"favorite empty array", with_required(R"("favorites":[[]])"),
       "invalid length 0, expected struct Favorite with 3 elements"},
      {"favorite array of 4", with_required(R"("favorites":[["/a","a",null,"x"]])"),
       "invalid length 4, expected fewer elements in array"},
      {"second of three favorites", with_required(R"("favorites":[["/a","a"],{"path":"/b"},["/c","c"]])"),
       "missing field `label`"},
      {"color folder null", with_required(R"("scriptColors":[{"folder":null,"tone":"blue"}])"),
       "invalid type: null, expected a string"},
      {"color tone number", with_required(R"("scriptColors":[{"folder":".","tone":3}])"),
       "invalid type: integer `3`, expected a string"},
      {"color number", with_required(R"("scriptColors":[5])"),
       "invalid type: integer `5`, expected struct ScriptColor"},
      {"color array of 1", with_required(R"("scriptColors":[["."]])"),
       "invalid length 1, expected struct ScriptColor with 2 elements"},
      {"env string", with_required(R"("scriptEnv":["x"])"), R"(invalid type: string "x", expected struct ScriptEnv)"},
      {"env no vars", with_required(R"("scriptEnv":[{"path":"/s"}])"), "missing field `vars`"},
      {"env vars null", with_required(R"("scriptEnv":[{"path":"/s","vars":null}])"),
       "invalid type: null, expected a sequence"},
      {"var empty object", with_required(R"("scriptEnv":[{"path":"/s","vars":[{}]}])"), "missing field `name`"},
      {"var value only, a number", with_required(R"("scriptEnv":[{"path":"/s","vars":[{"value":1}]}])"),
       "invalid type: integer `1`, expected a string"},
      {"var boolean", with_required(R"("scriptEnv":[{"path":"/s","vars":[false]}])"),
       "invalid type: boolean `false`, expected struct ScriptVar"},
      {"var array of 3", with_required(R"("scriptEnv":[{"path":"/s","vars":[["a","b","c"]]}])"),
       "invalid length 3, expected fewer elements in array"},
  };
  // EXPECT keeps the loop going, so one changed text does not hide the rows after it; the label
  // and the JSON tell which row failed.
  for (const auto& test : cases) EXPECT_EQ(refusal(test.json), test.error) << test.what << ": " << test.json;
}

TEST(ProfileReader, RequiredMembersAloneGiveTheDefaults) {
  Profile profile = read_ok(with_required(""));
  // The other members keep the defaults of the type on both sides, so a changed default in Profile
  // would not fail here. The minimal record in the writer test below spells those defaults out as
  // text.
  Profile expected;
  expected.id = "i";
  expected.name = "n";
  expected.host = "h";
  expected.port = 22;
  expected.user = "u";
  EXPECT_EQ(profile, expected);
  // The array form of the same five members reads the same record.
  EXPECT_EQ(read_ok(R"(["i","n","h",22,"u"])"), expected);
}

TEST(ProfileReader, NullIsAbsentWhileTheEmptyTextIsPresent) {
  // Null stands for absent in the optional texts only. The table above shows that id, hasSecret
  // and the lists refuse it.
  EXPECT_EQ(read_ok(with_required(R"("keyPath":null)")).key_path, std::nullopt);
  EXPECT_EQ(read_ok(with_required(R"("keyPath":"")")).key_path, std::optional<std::string>(""));
  // Index 5 of the array form is keyPath, so a null there reads like an array that ends after
  // user.
  EXPECT_EQ(read_ok(R"(["i","n","h",22,"u",null])").key_path, std::nullopt);
  // Required means present and of the right type, not filled: empty texts and port 0 are accepted.
  EXPECT_EQ(read_ok(R"({"id":"","name":"","host":"","port":0,"user":""})").id, "");
}

TEST(ProfileReader, PortBoundsAreAccepted) {
  // These are the two ends of an unsigned 16-bit number; their outer neighbours, -1 and 65536, are
  // refused in the table above.
  EXPECT_EQ(read_ok(R"({"id":"i","name":"n","host":"h","port":0,"user":"u"})").port, 0);
  EXPECT_EQ(read_ok(R"({"id":"i","name":"n","host":"h","port":65535,"user":"u"})").port, 65535);
}

TEST(ProfileReader, ARepeatedNameKeepsItsLastValue) {
  EXPECT_EQ(read_ok(R"({"id":"i","name":"first","host":"h","port":22,"user":"u","name":"second"})").name, "second");
  auto favorites = read_ok(with_required(R"("favorites":[{"path":"/a","label":"one","label":"two"}])")).favorites;
  // The check is fatal because indexing an empty vector on the next line would be undefined
  // behaviour.
  ASSERT_EQ(favorites.size(), 1u);
  EXPECT_EQ(favorites[0].label, "two");
}

TEST(ProfileReader, OtherMembersOfAnyTypeAreSkipped) {
  // Names match by exact case, so "Port" is just another unknown member: its text value raises no
  // type error and port stays 22. hasSecret in the same object is still read.
  Profile profile = read_ok(with_required(R"("extra":{"a":[1,2]},"Port":"x","hasSecret":true)"));
  EXPECT_TRUE(profile.has_secret);
  EXPECT_EQ(profile.port, 22);
  auto favorites = read_ok(with_required(R"("favorites":[{"path":"/a","label":"a","size":7}])")).favorites;
  ASSERT_EQ(favorites.size(), 1u);
  EXPECT_EQ(favorites[0].icon, std::nullopt);
}

TEST(ProfileReader, SubRecordsKeepOrderRepeatsAndIconStates) {
  // Objects and arrays may be mixed within one list. The adjacent literals join into one text, so
  // the comma that ends a piece separates it from the next.
  Profile profile = read_ok(with_required(
      R"("favorites":[{"path":"/a","label":"a"},{"path":"/a","label":"b","icon":null},)"
      R"({"path":"/c","label":"c","icon":""},["/d","d"],["/e","e",null],["/f","f","database"]],)"
      R"("scriptColors":[{"folder":".","tone":"blue"},["ops","#abc"],{"tone":"red","folder":"x"}],)"
      R"("scriptEnv":[{"path":"/s/a.sh","vars":[]},["/s/b.sh",[{"name":"N","value":""},["M","2"]]]])"));
  // A missing icon, a null icon and an array of two elements give no icon, while "" stays a
  // present, empty one. Both entries for "/a" remain, because nothing is merged by path.
  EXPECT_EQ(profile.favorites, (std::vector<Favorite>{{"/a", "a", std::nullopt},
                                                      {"/a", "b", std::nullopt},
                                                      {"/c", "c", ""},
                                                      {"/d", "d", std::nullopt},
                                                      {"/e", "e", std::nullopt},
                                                      {"/f", "f", "database"}}));
  // The third color names tone before folder and still gives {"x", "red"}: in objects the names
  // decide, in arrays the position.
  EXPECT_EQ(profile.script_colors, (std::vector<ScriptColor>{{".", "blue"}, {"ops", "#abc"}, {"x", "red"}}));
  // The second entry nests both forms: an array whose own list of variables holds an object and
  // then an array. The first shows that an empty list of variables is accepted.
  EXPECT_EQ(profile.script_env,
            (std::vector<ScriptEnv>{{"/s/a.sh", {}}, {"/s/b.sh", {{"N", ""}, {"M", "2"}}}}));
}

TEST(ProfileSubRecordReader, ListReadersStandAlone) {
  EXPECT_EQ(json_value_to_script_vars(Json::parse(R"([["a","1"]])")), (std::vector<ScriptVar>{{"a", "1"}}));
  try {
    json_value_to_favorites(Json(nullptr));
    // Reached only when nothing was thrown; without this line the test would pass if null were
    // read as an empty list.
    ADD_FAILURE() << "null favourites accepted";
  } catch (const JsonReadError& error) {
    EXPECT_STREQ(error.what(), "invalid type: null, expected a sequence");
  }
  // The consuming form takes the texts over.
  Json colors = Json::parse(R"([{"folder":"a-long-folder-name-beyond-small-buffers","tone":"green"}])");
  // A text this long usually lies outside the string's inline buffer, so moving it hands over its
  // heap memory. The comparison shows that the result still owns a whole text after the source was
  // given away.
  EXPECT_EQ(json_value_to_script_colors(std::move(colors)),
            (std::vector<ScriptColor>{{"a-long-folder-name-beyond-small-buffers", "green"}}));
}

// ---- Writing the answer -------------------------------------------------------

Profile full_profile() {
  // logo is the one member left unset, so the expected text has a null between filled members. The
  // two favourites cover an entry without an icon and one with it.
  Profile profile;
  profile.id = "deploy@web.example:2222";
  profile.name = "Web";
  profile.host = "web.example";
  profile.port = 2222;
  profile.user = "deploy";
  profile.key_path = "~/.ssh/id_ed25519";
  profile.has_secret = true;
  profile.protocol = "sftp";
  profile.environment = "prod";
  profile.protection = "confirm";
  profile.auth_method = "key";
  profile.icon = "server";
  profile.anchor = "/srv";
  profile.favorites = {{"/srv/www", "www", std::nullopt}, {"/var/log", "logs", "folder"}};
  profile.scripts_path = "~/scripts";
  profile.script_colors = {{".", "blue"}};
  profile.script_order = {".", "ops"};
  profile.script_row_order = {"/home/deploy/scripts/a.sh"};
  profile.script_env = {{"/home/deploy/scripts/a.sh", {{"MODE", "fast"}}}};
  profile.quick_commands = {"uptime", "df -h"};
  return profile;
}

TEST(ProfileWriter, AnswerTextIsCompactInDeclaredOrder) {
  EXPECT_EQ(serialize_profile_list({}), "[]");
  // The input names its members in reverse, so the output order below cannot come from the input.
  Profile minimal = read_ok(R"({"user":"u","port":22,"host":"h","name":"n","id":"i"})");
  // No member is left out: an unset text is written as null and an empty list as []. The
  // difference matters when reading back, since the reader refuses null for a list.
  EXPECT_EQ(serialize_profile_list({minimal}),
            R"([{"id":"i","name":"n","host":"h","port":22,"user":"u","keyPath":null,"hasSecret":false,)"
            R"("protocol":null,"environment":null,"protection":null,"authMethod":null,"icon":null,"logo":null,)"
            R"("anchor":null,"favorites":[],"scriptsPath":null,"scriptColors":[],"scriptOrder":[],)"
            R"("scriptRowOrder":[],"scriptEnv":[],"quickCommands":[]}])");
  // Two records in one list show the separating comma and that the second does not pick up values
  // from the first.
  EXPECT_EQ(serialize_profile_list({full_profile(), minimal}),
            R"([{"id":"deploy@web.example:2222","name":"Web","host":"web.example","port":2222,"user":"deploy",)"
            R"("keyPath":"~/.ssh/id_ed25519","hasSecret":true,"protocol":"sftp","environment":"prod",)"
            R"("protection":"confirm","authMethod":"key","icon":"server","logo":null,"anchor":"/srv",)"
            R"("favorites":[{"path":"/srv/www","label":"www","icon":null},{"path":"/var/log","label":"logs",)"
            R"("icon":"folder"}],"scriptsPath":"~/scripts","scriptColors":[{"folder":".","tone":"blue"}],)"
            R"("scriptOrder":[".","ops"],"scriptRowOrder":["/home/deploy/scripts/a.sh"],)"
            R"("scriptEnv":[{"path":"/home/deploy/scripts/a.sh","vars":[{"name":"MODE","value":"fast"}]}],)"
            R"("quickCommands":["uptime","df -h"]},)"
            R"({"id":"i","name":"n","host":"h","port":22,"user":"u","keyPath":null,"hasSecret":false,)"
            R"("protocol":null,"environment":null,"protection":null,"authMethod":null,"icon":null,"logo":null,)"
            R"("anchor":null,"favorites":[],"scriptsPath":null,"scriptColors":[],"scriptOrder":[],)"
            R"("scriptRowOrder":[],"scriptEnv":[],"quickCommands":[]}])");
  // The value the bridge sends is the same text.
  EXPECT_EQ(profile_list_to_json({full_profile()}).dump(), serialize_profile_list({full_profile()}));
}

TEST(ProfileWriter, StringsAreEscapedMinimallyAndReadBackTheSame) {
  Profile profile = full_profile();
  // A hex escape in C++ takes as many hex digits as follow it, so \x01 must be followed by
  // something else; here the next backslash ends it.
  profile.name = "a\"b\\c\nd\té/\x01\x1f";
  std::string text = serialize_profile_list({profile});
  EXPECT_NE(text.find(R"("name":"a\"b\\c\nd\té/\u0001\u001f")"), std::string::npos) << text;
  Json parsed = Json::parse(text);
  // The borrowing read comes first because the consuming one on the next line may empty the parsed
  // element; in the other order this comparison could see an emptied record.
  EXPECT_EQ(json_value_to_profile(parsed.at(0)), profile);
  EXPECT_EQ(json_value_to_profile(std::move(parsed.at(0))), profile);
}

}  // namespace
}  // namespace velmar::profiles
