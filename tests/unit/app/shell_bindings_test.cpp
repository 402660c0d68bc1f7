// The terminal commands at the command table: argument errors, unknown terminals, and a failure
// raised before a handler's first suspension still answered as the call's error.
#include "../support/test_support.hpp"
#include "app/command_table.hpp"

#include <gtest/gtest.h>

namespace velmar::app {
namespace {

struct Case {
  const char* command;
  Json args;
  bool ok;
  Json value;
  std::string error;
};

TEST(ShellBindings, UnknownTerminalsAndBadArguments) {
  test::TestApp app;
  const Case cases[] = {
      {"shell_ack", {{"terminalId", "c/t9"}, {"bytes", 10}}, true, nullptr, ""},
      {"shell_close", {{"terminalId", "c/t9"}}, true, nullptr, ""},
      {"shell_write", {{"terminalId", "c/t9"}, {"data", "ls\r"}}, false, nullptr, "Terminal inconnu : c/t9"},
      {"shell_resize", {{"terminalId", "c/t9"}, {"cols", 80}, {"rows", 24}}, false, nullptr, "Terminal inconnu : c/t9"},
      {"shell_write", {{"data", "x"}}, false, nullptr, "command shell_write missing required key terminalId"},
      {"shell_resize",
       {{"terminalId", "c/t9"}, {"cols", 70000}, {"rows", 24}},
       false,
       nullptr,
       "invalid args `cols` for command `shell_resize`: "},
      {"shell_open",
       {{"connectionId", "c"}, {"cols", 80}, {"rows", 24}, {"output", "7"}},
       false,
       nullptr,
       "invalid args `output` for command `shell_open`: "},
      {"shell_open",
       {{"connectionId", "c"}, {"cols", 80}, {"rows", 24}, {"output", "__CHANNEL__:7"}},
       false,
       nullptr,
       "Connexion inconnue : c. Reconnecte-toi."},
      {"shell_login_shell", {{"connectionId", "c"}}, false, nullptr, "Connexion inconnue : c. Reconnecte-toi."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
    test::AnswerBox box;
    ASSERT_TRUE(app.dispatch(c.command, c.args, box));
    auto answer = box.wait();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->ok, c.ok) << answer->error;
    if (c.ok) {
      EXPECT_EQ(answer->value, c.value);
    } else {
      EXPECT_TRUE(answer->error.starts_with(c.error)) << answer->error;
    }
  }
  // The failed open lets its channel go: the calling window's channel gets its end marker, and nothing else.
  auto packets = app.events.packets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].label, "main");
  EXPECT_EQ(packets[0].channel_id, 7u);
  EXPECT_TRUE(packets[0].end);
}

}  // namespace
}  // namespace velmar::app
