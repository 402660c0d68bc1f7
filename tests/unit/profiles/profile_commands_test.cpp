// The profile commands through the command table, with a real data folder.
// No Secret Service is reachable here (the session bus address names nothing),
// so every path that needs one meets the unreachable store; the paths with a
// real Secret Service are in tests/integration/profiles/profile_secrets_test.cpp.
#include "profile_test_folder.hpp"
#include "profiles/profile_reader.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

namespace velmar::profiles {
namespace {

using test::read_file;
using test::write_file;

// Gives just six members; the store fills in the rest, as the 21 members in the first save's
// answer show. `has_secret` is there to prove that the argument is ignored on save and to seed
// files directly.
Json profile_json(const std::string& id, const std::string& name, bool has_secret = false) {
  return Json{{"id", id}, {"name", name}, {"host", "h"}, {"port", 22}, {"user", "u"}, {"hasSecret", has_secret}};
}

std::vector<std::string> names_of(const Json& list) {
  std::vector<std::string> names;
  for (const auto& profile : list) names.push_back(profile.at("name").get<std::string>());
  return names;
}

// Runs commands against a fresh application and data folder per test. `app_` is a member, so it is
// built before SetUp changes the bus address; the new address only affects lookups made after
// that.
class ProfileCommands : public test::ProfileDataFolder {
 protected:
  void SetUp() override {
    test::ProfileDataFolder::SetUp();
    no_bus_.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root() / "no-bus").string());
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the bus address first, then the data folder.
    no_bus_.reset();
    test::ProfileDataFolder::TearDown();
  }

  // Commands must answer before `dispatch` returns; nothing here waits. A missing answer is
  // recorded as a failure and replaced by a default one, because gtest's fatal assertions cannot
  // be used in a function that returns a value.
  test::Answer call(const std::string& name, Json args) {
    test::AnswerBox box;
    EXPECT_TRUE(app_.dispatch(name, std::move(args), box)) << name;
    auto answer = box.now();
    EXPECT_TRUE(answer.has_value()) << name << " answers before dispatch returns";
    return answer.value_or(test::Answer{});
  }
  Json ok(const std::string& name, Json args) {
    auto answer = call(name, std::move(args));
    EXPECT_TRUE(answer.ok) << name << ": " << answer.error;
    return answer.value;
  }
  std::string error(const std::string& name, Json args) {
    auto answer = call(name, std::move(args));
    EXPECT_FALSE(answer.ok) << name;
    return answer.error;
  }
  // A null secret means the save leaves secrets alone, so it succeeds without the credential
  // store. The answer is the whole list after the save.
  Json save(Json profile) { return ok("profile_save", {{"profile", std::move(profile)}, {"secret", nullptr}}); }
  // Parses the file itself instead of asking the application, so tests see the order and flags
  // really on disk.
  Json stored() const { return Json::parse(read_file(profiles_file())).at("profiles"); }

 private:
  test::TestApp app_;
  std::optional<test::ScopedEnv> no_bus_;
};

TEST_F(ProfileCommands, FirstStartListsNothingThenTheFirstSaveAnswersThatProfile) {
  EXPECT_EQ(ok("profiles_list", Json::object()), Json::array());
  Json answer = save(profile_json("u@h:22", "Web", true));
  // Fatal, because the next lines index the first element.
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0].at("hasSecret"), false) << "hasSecret is never taken from the argument";
  EXPECT_EQ(answer[0].at("keyPath"), nullptr);
  EXPECT_EQ(answer[0].size(), 21u);
  // Compared as profiles, not as JSON text, so a difference in how the members are written would
  // not matter.
  EXPECT_EQ(json_value_to_profile(stored()[0]), json_value_to_profile(answer[0]));
  EXPECT_EQ(ok("profiles_list", Json::object()), answer);
}

TEST_F(ProfileCommands, SavedListIsSortedByNameIgnoringCaseAndStably) {
  save(profile_json("1", "beta"));
  save(profile_json("2", "Alpha"));
  EXPECT_EQ(names_of(save(profile_json("3", "alpha2"))), (std::vector<std::string>{"Alpha", "alpha2", "beta"}));
  // "Élan" lands after "beta": the order is not a dictionary's, where É would sort with E but
  // still after b, so this row mainly shows that a non-ASCII name is accepted and kept intact.
  EXPECT_EQ(names_of(save(profile_json("4", "Élan"))), (std::vector<std::string>{"Alpha", "alpha2", "beta", "Élan"}));
  // Equal names: the profile saved last comes last.
  EXPECT_EQ(names_of(save(profile_json("5", "alpha"))),
            (std::vector<std::string>{"Alpha", "alpha", "alpha2", "beta", "Élan"}));
  // Saving id 2 again moves it behind id 5, whose name is equal when case is ignored. An update
  // therefore does not keep its old place among equal names.
  EXPECT_EQ(names_of(save(profile_json("2", "Alpha"))),
            (std::vector<std::string>{"alpha", "Alpha", "alpha2", "beta", "Élan"}));
  EXPECT_EQ(names_of(stored()), (std::vector<std::string>{"alpha", "Alpha", "alpha2", "beta", "Élan"}));
}

TEST_F(ProfileCommands, WithoutASecretTheStoredFlagIsKept) {
  // Seeded through the file, since a save never takes a true flag from its argument.
  write_file(profiles_file(), Json{{"profiles", {profile_json("a", "A", true)}}}.dump());
  // The argument says false, yet the stored true wins: a save without a secret must not forget
  // that one exists.
  EXPECT_EQ(save(profile_json("a", "A renamed", false))[0].at("hasSecret"), true);
  Json answer = save(profile_json("b", "B", true));
  EXPECT_EQ(answer[1].at("id"), "b");
  EXPECT_EQ(answer[1].at("hasSecret"), false) << "a new id has no secret";
}

TEST_F(ProfileCommands, ProfilesSharingAnIdAreReplacedAndDeletedTogether) {
  // Two entries share "x". Saving "x" as B removes both and adds one, leaving A and B.
  Json stored_list = {profile_json("x", "Z"), profile_json("a", "A"), profile_json("x", "Y")};
  write_file(profiles_file(), Json{{"profiles", stored_list}}.dump());
  Json answer = save(profile_json("x", "B"));
  EXPECT_EQ(names_of(answer), (std::vector<std::string>{"A", "B"}));
}

// Both profiles stored under "x" go with one delete, too.
TEST_F(ProfileCommands, DeleteKeepsStoredOrderAndWritesTheListBack) {
  // The names are deliberately out of order: C before A in the answer shows that a delete filters
  // the list without sorting it, unlike a save.
  write_file(profiles_file(), Json{{"profiles", {profile_json("c", "C"), profile_json("x", "X"), profile_json("a", "A"),
                                                 profile_json("x", "X2")}}}
                                  .dump());
  EXPECT_EQ(names_of(ok("profile_delete", {{"id", "x"}})), (std::vector<std::string>{"C", "A"}));
  // An id that is not stored: the same list, written back in the store's layout.
  EXPECT_EQ(names_of(ok("profile_delete", {{"id", "nobody"}})), (std::vector<std::string>{"C", "A"}));
  // The seed was written on one line, so this indented start proves that the file was rewritten.
  EXPECT_EQ(read_file(profiles_file()).substr(0, 20), "{\n  \"profiles\": [\n  ");
  EXPECT_EQ(names_of(stored()), (std::vector<std::string>{"C", "A"}));
}

TEST_F(ProfileCommands, BadArgumentsAreRefusedBeforeAnythingIsTouched) {
  struct Case {
    const char* command;
    const char* args;
    const char* error;
  };
  // The messages are compared in full. They cover a missing key, a wrong type, a port above the
  // 16-bit limit of 65535, and a profile given as an array, which needs all 21 elements.
  const Case cases[] = {
      {"profile_save", "{}", "command profile_save missing required key profile"},
      {"profile_save", R"({"profile":null})",
       "invalid args `profile` for command `profile_save`: invalid type: null, expected struct Profile"},
      {"profile_save", R"({"profile":{"id":"i","name":"n","host":"h","port":70000,"user":"u"}})",
       "invalid args `profile` for command `profile_save`: invalid value: integer `70000`, expected u16"},
      {"profile_save", R"({"profile":["i","n","h",22]})",
       "invalid args `profile` for command `profile_save`: invalid length 4, expected struct Profile with 21 elements"},
      {"profile_save", R"({"profile":{"id":"i","name":"n","host":"h","port":22,"user":"u"},"secret":5})",
       "invalid args `secret` for command `profile_save`: invalid type: integer `5`, expected a string"},
      {"profile_save", R"({"profile":{"id":"i","name":"n","host":"h","port":22,"user":"u"},"migrateSecretFrom":true})",
       "invalid args `migrateSecretFrom` for command `profile_save`: invalid type: boolean `true`, expected a string"},
      {"profile_delete", "{}", "command profile_delete missing required key id"},
      {"profile_delete", R"({"id":3})",
       "invalid args `id` for command `profile_delete`: invalid type: integer `3`, expected a string"},
  };
  for (const auto& test : cases) EXPECT_EQ(error(test.command, Json::parse(test.args)), test.error) << test.args;
  // The folder has not even been created, so the refusals came before any write.
  EXPECT_FALSE(std::filesystem::exists(data_folder()));
}

TEST_F(ProfileCommands, AnUnreachableCredentialStoreStopsASaveThatNeedsIt) {
  save(profile_json("a", "A"));
  const std::string before = read_file(profiles_file());
  // An empty secret needs the store just as a filled one does; only a null or absent one avoids
  // it.
  for (const char* secret : {"hunter2-secret", ""}) {
    std::string text = error("profile_save", {{"profile", profile_json("a", "A")}, {"secret", secret}});
    EXPECT_EQ(text.rfind("Accès au trousseau impossible : ", 0), 0u) << text;
    // The error text must not repeat the secret the caller sent.
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
  }
  // The failed saves left the file byte for byte as it was, so the store is consulted before the
  // list is written.
  EXPECT_EQ(read_file(profiles_file()), before);
  // A migration whose source cannot be read goes on without it.
  Json answer = ok("profile_save", {{"profile", profile_json("b", "B")}, {"migrateSecretFrom", "a"}});
  EXPECT_EQ(answer[1].at("hasSecret"), false);
  // Deleting does not need the store.
  EXPECT_EQ(names_of(ok("profile_delete", {{"id", "a"}})), std::vector<std::string>{"B"});
}

TEST_F(ProfileCommands, AnUnreadableFileIsNamedOnceKeptAside) {
  // Cut off in the middle, so it is not JSON at all. The list then answers empty instead of
  // failing, and the original bytes survive under another name in the same folder.
  write_file(profiles_file(), "{\"profiles\": [");
  EXPECT_EQ(ok("profiles_list", Json::object()), Json::array());
  Json kept = ok("profiles_set_aside", Json::object());
  ASSERT_TRUE(kept.is_object()) << kept;
  const std::string file = kept.at("file").get<std::string>();
  EXPECT_EQ(std::filesystem::path(file).parent_path(), profiles_file().parent_path());
  EXPECT_EQ(read_file(file), "{\"profiles\": [");
}

TEST_F(ProfileCommands, NothingIsNamedWhenTheFileLoads) {
  save(profile_json("a", "A"));
  // Null, not an empty object, is the answer when no file had to be kept aside.
  EXPECT_EQ(ok("profiles_set_aside", Json::object()), nullptr);
}

TEST_F(ProfileCommands, AStoredListThatDoesNotLoadIsNeverOverwritten) {
  // Valid JSON whose profile lacks a name. Unlike the cut-off file above, this is an error for
  // listing, saving and deleting alike, and the file stays in place unchanged.
  const std::string broken = R"({"profiles":[{"id":"a"}]})";
  write_file(profiles_file(), broken);
  const std::string text = "Profils illisibles : missing field `name`";
  EXPECT_EQ(error("profiles_list", Json::object()), text);
  EXPECT_EQ(error("profile_save", {{"profile", profile_json("b", "B")}}), text);
  EXPECT_EQ(error("profile_delete", {{"id", "a"}}), text);
  EXPECT_EQ(read_file(profiles_file()), broken);
}

}  // namespace
}  // namespace velmar::profiles
