// The script, tail and cron commands at the command table: their arguments, the refusals that
// come before any connection is looked up, and the ids that answer null when unknown.
#include "../support/test_support.hpp"
#include "app/command_table.hpp"

#include <gtest/gtest.h>

namespace velmar::app {
namespace {

// One dispatch and the answer it must get. For a row with `ok` true the answer must be null and
// `error` goes unused; for a row with `ok` false `error` must be a non-empty prefix, because an
// empty one would match whatever text came back.
struct Case {
  const char* command;
  Json args;
  bool ok;
  std::string error;  // the start of it
};

// The rows for one command go from arguments that fail to parse, through refusals of their
// content, to calls that get as far as the connection lookup.
TEST(ScriptTailCronBindings, ArgumentsRefusalsAndUnknownIds) {
  test::TestApp app;
  // The fresh app has no connection `c`, so a row that expects this text also proves that its
  // arguments were accepted: the lookup comes after the parsing and the refusals.
  const std::string unknown = "Connexion inconnue : c. Reconnecte-toi.";
  const Json run{{"connectionId", "c"}, {"root", "/srv/s"}, {"path", "/srv/s/x.sh"}};
  // Takes the arguments by value, so `run` stays as it is and calls can be nested to change two
  // keys.
  auto with = [](Json args, const char* key, Json value) {
    args[key] = std::move(value);
    return args;
  };
  // The numeric rows sit outside the accepted range: 70000 does not fit in 16 bits, and 4294967296
  // is 2^32, one more than 32 unsigned bits hold. Strings holding NUL are built with an explicit
  // length, since the plain constructor would stop at the NUL and the row would test a harmless
  // value.
  const Case cases[] = {
      {"script_run", Json{{"connectionId", "c"}, {"path", "/srv/s/x.sh"}}, false,
       "command script_run missing required key root"},
      {"script_run", run, false, unknown},
      {"script_run", with(run, "args", nullptr), false, unknown},
      {"script_run", with(with(run, "cronVars", Json::array({Json::array({"DB", "prod"})})), "rehearse", true), false,
       unknown},
      {"script_run", with(run, "cronVars", Json::array({Json::array({"DB"})})), false,
       "invalid args `cronVars` for command `script_run`: "},
      {"script_run", with(run, "rehearse", "yes"), false, "invalid args `rehearse` for command `script_run`: "},
      {"script_run", with(run, "root", "/"), false, "La racine des scripts ne peut pas être « / »."},
      {"script_run", with(run, "args", "a; b"), false,
       "Arguments refusés : ils ne peuvent pas enchaîner une autre commande."},
      {"script_run", with(run, "cronVars", Json::array({Json::array({"DB", std::string("a\0b", 3)})})), false,
       "Arguments refusés : ils ne peuvent pas enchaîner une autre commande."},
      {"script_run", with(run, "path", std::string("/srv/s/x.sh\0y", 13)), false, "Chemin de script invalide."},
      {"script_stop", Json{{"runId", "run-9"}}, true, ""},
      {"script_resize", Json{{"runId", "run-9"}, {"cols", 80}, {"rows", 24}}, true, ""},
      {"script_resize", Json{{"runId", "run-9"}, {"cols", 80}, {"rows", 70000}}, false,
       "invalid args `rows` for command `script_resize`: "},
      {"tail_open", Json{{"connectionId", "c"}, {"path", "/var/log/x"}, {"lines", 200}}, false, unknown},
      {"tail_open", Json{{"connectionId", "c"}, {"path", "/var/log/x"}, {"lines", -1}}, false,
       "invalid args `lines` for command `tail_open`: "},
      {"tail_open", Json{{"connectionId", "c"}, {"path", std::string("/x\0y", 4)}, {"lines", 1}}, false,
       "Chemin distant refusé : il contient un caractère nul."},
      {"tail_close", Json{{"tailId", "tail-9"}}, true, ""},
      {"cron_list", Json{{"connectionId", "c"}}, false, unknown},
      {"cron_write", Json{{"connectionId", "c"}}, false, "command cron_write missing required key content"},
      {"cron_write", Json{{"connectionId", "c"}, {"content", ""}}, false, unknown},
      {"cron_status", Json{{"connectionId", "c"}}, false, unknown},
      {"cron_scan", Json{{"connectionId", "c"}, {"dir", "/x"}}, false, unknown},
      {"cron_tail", Json{{"connectionId", "c"}, {"path", "/x"}, {"lines", 4294967296}}, false,
       "invalid args `lines` for command `cron_tail`: "},
      {"cron_tail", Json{{"connectionId", "c"}, {"path", "/x"}, {"lines", 0}}, false, unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
    // A new box for each row, so an answer cannot be mistaken for that of the row before.
    test::AnswerBox box;
    ASSERT_TRUE(app.dispatch(c.command, c.args, box));
    auto answer = box.wait();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->ok, c.ok) << answer->error;
    if (c.ok) {
      EXPECT_EQ(answer->value, nullptr);
    } else {
      // Only the start is compared: after `invalid args ...: ` comes a detail that these rows
      // leave open.
      EXPECT_TRUE(answer->error.starts_with(c.error)) << answer->error;
    }
  }
}

}  // namespace
}  // namespace velmar::app
