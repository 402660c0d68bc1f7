// The bridge bindings of the remote admin commands: each is found, reads its
// arguments in order and reaches its handler (refusals that need no server).
#include "app/command_table.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

namespace velmar::app {
namespace {

// Sends JSON arguments by command name through the application's dispatch and compares each reply
// with an expected value or error text. The fixture owns the application and blocks on an answer
// box until the reply is in, so a table row runs from lookup to answer before the next one starts.
// No server is ever connected: apart from the empty batch, which succeeds, the rows end while
// arguments are read, in a handler's own refusal, or at the unknown connection `c`.
class RemoteAdminBindings : public ::testing::Test {
 protected:
  test::Answer call(const std::string& name, const char* args) {
    test::AnswerBox box;
    EXPECT_TRUE(app.dispatch(name, Json::parse(args), box)) << name;
    // An empty wait becomes a default Answer, which the caller then compares like any other
    // instead of reading an empty optional.
    return box.wait().value_or(test::Answer{});
  }
  test::TestApp app;
};

TEST_F(RemoteAdminBindings, EveryCommandAnswers) {
  struct Case {
    const char* name;
    const char* args;
    bool ok;
    const char* answer;  // the value's JSON, or the error text
  };
  // A row expecting `Connexion inconnue` shows that its arguments passed every earlier check, so
  // the other refusals come before the connection is looked up. In the last batch row `/` is
  // reported although `x` is no known operation, because the path is judged first.
  const Case cases[] = {
      {"sftp_copy", R"({"connectionId": "c", "from": "/a"})", false, "command sftp_copy missing required key to"},
      {"sftp_copy", R"({"connectionId": "c", "from": "/a", "to": "/a"})", false,
       "La source et la destination sont identiques."},
      {"sftp_chmod", R"({"connectionId": "c", "path": "/a", "mode": "755"})", false,
       "command sftp_chmod missing required key recursive"},
      {"sftp_chmod", R"({"connectionId": "c", "path": "/a", "mode": 755, "recursive": false})", false,
       "invalid args `mode` for command `sftp_chmod`: invalid type: integer `755`, expected a string"},
      {"sftp_chmod", R"({"connectionId": "c", "path": "/a", "mode": "75", "recursive": true})", false,
       "Mode invalide : 75 (trois ou quatre chiffres octaux attendus)."},
      {"sftp_trash", R"({"connectionId": "c", "path": "/"})", false, "Chemin refusé : /"},
      {"sftp_trash_list", R"({"connectionId": "c", "dir": "/"})", false, "Connexion inconnue : c. Reconnecte-toi."},
      {"sftp_trash_size", R"({"connectionId": "c", "dir": "/"})", false, "Connexion inconnue : c. Reconnecte-toi."},
      {"sftp_sudo", R"({"connectionId": "c", "op": "rename", "path": "/a", "path2": null})", false,
       "Chemin de destination manquant."},
      {"sftp_sudo", R"({"connectionId": "c", "op": "chmod", "path": "/a", "path2": "0755"})", false,
       "Connexion inconnue : c. Reconnecte-toi."},
      {"sftp_sudo_batch", R"({"connectionId": "c", "tasks": []})", true, "[]"},
      {"sftp_sudo_batch", R"({"connectionId": "c", "tasks": {"op": "mkdir"}})", false,
       "invalid args `tasks` for command `sftp_sudo_batch`: invalid type: map, expected a sequence"},
      {"sftp_sudo_batch", R"({"connectionId": "c", "tasks": [["mkdir", "/a", null], {"op": "x", "path": "/"}]})",
       false, "Chemin refusé pour une opération privilégiée : /"},
      {"sftp_disk_usage", R"({"connectionId": "c"})", false, "command sftp_disk_usage missing required key path"},
      {"sftp_system_stats", R"({"connectionId": "c"})", false, "Connexion inconnue : c. Reconnecte-toi."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.args);
    // Must be an ASSERT: the next line dereferences the pointer, so a missing command has to end
    // the test here.
    ASSERT_NE(find_command(c.name), nullptr);
    EXPECT_FALSE(find_command(c.name)->is_sync());
    auto answer = call(c.name, c.args);
    EXPECT_EQ(answer.ok, c.ok);
    // Only a success carries a value to serialise; the empty batch dumps as `[]`.
    EXPECT_EQ(c.ok ? answer.value.dump() : answer.error, c.answer);
  }
}

}  // namespace
}  // namespace velmar::app
