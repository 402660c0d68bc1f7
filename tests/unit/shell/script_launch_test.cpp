// The checks of a script launch and the command lines built from it.
#include "runtime/command_error.hpp"
#include "shell/script_launch.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmar::shell {
namespace {

const std::string kInvalid = "Chemin de script invalide.";
const std::string kRootSlash = "La racine des scripts ne peut pas être « / ».";
const std::string kOutside = "Ce script est hors du dossier des scripts.";
const std::string kArgsRefused = "Arguments refusés : ils ne peuvent pas enchaîner une autre commande.";

TEST(ScriptLaunch, ScriptPathsAreCheckedAgainstTheRoot) {
  struct Case {
    std::string root, path;
    std::optional<std::string> error;
  };
  // The root is compared with a slash at its end, so "/srv/scripts-old" is outside although it
  // begins with the same letters. Extra slashes after the root do not matter, and case does. Only
  // a component that is exactly ".." is refused, as "a..b" and "..." are plain names. The last
  // path has its length given, 28, to keep what follows the NUL.
  const Case cases[] = {
      {"/srv/scripts", "/srv/scripts/deploy.sh", std::nullopt},
      {"/srv/scripts/", "/srv/scripts/deploy.sh", std::nullopt},
      {"/srv/scripts//", "/srv/scripts/db/backup.sh", std::nullopt},
      {"/srv/scripts", "/srv/scripts/a..b/x.sh", std::nullopt},
      {"/srv/scripts", "/srv/scripts/.../x.sh", std::nullopt},
      {"/srv/scripts", "/srv/scripts/./x.sh", std::nullopt},
      {"/", "/srv/x.sh", kRootSlash},
      {"/", "relative", kInvalid},  // the relative path is the first fault found
      {"/srv/scripts", "/srv/scripts-old/deploy.sh", kOutside},
      {"/srv/scripts", "/srv/scripts", kOutside},
      {"/srv/scripts/", "/srv/scripts/", std::nullopt},
      {"/srv/scripts", "/srv/scripts/../etc/x.sh", kInvalid},
      {"/srv/../scripts", "/srv/../scripts/x.sh", kInvalid},
      {"/srv/scripts", "/srv/scripts/..", kInvalid},
      {"/srv/scripts", "scripts/x.sh", kInvalid},
      {"/srv/scripts", "", kInvalid},
      {"", "/srv/scripts/x.sh", kInvalid},
      {"srv/scripts", "/srv/scripts/x.sh", kInvalid},
      {"/srv/scripts", "/SRV/scripts/x.sh", kOutside},
      {"/srv/scripts", std::string("/srv/scripts/x.sh\0; rm -rf ~", 28), kInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root + " | " + c.path);
    EXPECT_EQ(check_script_path(c.root, c.path), c.error);
  }
}

TEST(ScriptLaunch, ArgumentsAreTrimmedAndCannotChainACommand) {
  // Blanks are trimmed before the check, so a newline at either end is fine while one in the
  // middle is refused. The trim knows Unicode blanks such as U+00A0 and U+3000. Quotes,
  // backslashes and globs pass unchanged, since the arguments are placed in the command line
  // unquoted for the shell to read.
  const std::pair<std::string, std::string> accepted[] = {
      {"  --env staging \n", "--env staging"},
      {"\n--full\r\n", "--full"},
      {"'quoted' \"double\" back\\slash #hash *star ~ {b} [c]\tTab", "'quoted' \"double\" back\\slash #hash *star ~ {b} [c]\tTab"},
      {"\u00a0élan\u3000", "élan"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& [typed, sent] : accepted) EXPECT_EQ(checked_script_args(typed), sent) << typed;
  // One entry for each refused character. Each could end the command, start another, redirect it
  // or expand something.
  const std::string refused[] = {"a;b", "a|b", "a&b", "$HOME", "a(b", "a)b", "`id`", "a<b", "a>b",
                                 "a\nb", "a\rb", std::string("a\0b", 3)};
  for (const std::string& typed : refused) {
    try {
      checked_script_args(typed);
      ADD_FAILURE() << "taken: " << typed;
    } catch (const CommandError& error) {
      EXPECT_EQ(error.what(), kArgsRefused);
    }
  }
}

TEST(ScriptLaunch, OnlyShellNamesBecomeVariables) {
  const std::pair<std::string, bool> names[] = {{"OK_1", true}, {"_x", true}, {"a", true},  {"1X", false},
                                                {"A-B", false}, {"", false},   {"É", false}, {"A B", false}};
  for (const auto& [name, valid] : names) EXPECT_EQ(is_valid_env_name(name), valid) << name;
  // The two forms go to different places: the clause ends with a blank because the command follows
  // it, and the assignment begins with one because it is added to the arguments of env. Both quote
  // the value in the same way.
  EXPECT_EQ(export_clause("DB", "prod"), "DB='prod'; export DB; ");
  EXPECT_EQ(env_assignment("DB", "prod"), " DB='prod'");
  EXPECT_EQ(export_clause("NAME", "O'Brien"), "NAME='O'\\''Brien'; export NAME; ");
  // Three of the four names are not valid in a shell. They are left out without an error, and the
  // command is built with OK_1 alone.
  const ScriptVars vars{{"1X", "a"}, {"A-B", "b"}, {"", "c"}, {"OK_1", "d"}};
  EXPECT_EQ(build_run_command("/s/x.sh", "", vars), "cd '/s' && OK_1='d'; export OK_1; exec '/s/x.sh' 2>&1");
  try {
    // A NUL would cut the command line short where it is passed on as a C string, so it is refused
    // in values too, with the message used for arguments.
    check_no_nul_in_vars({{"A", std::string("x\0y", 3)}}, std::nullopt);
    ADD_FAILURE() << "a NUL in a value was taken";
  } catch (const CommandError& error) {
    EXPECT_EQ(error.what(), kArgsRefused);
  }
  EXPECT_NO_THROW(check_no_nul_in_vars({{"A", "x"}}, std::string("/bin")));
}

TEST(ScriptLaunch, CommandLinesOfTheWorkedExample) {
  const ScriptVars vars{{"DB", "prod"}};
  EXPECT_EQ(build_run_command("/srv/scripts/backup.sh", "--full", vars),
            "cd '/srv/scripts' && DB='prod'; export DB; exec '/srv/scripts/backup.sh' --full 2>&1");
  EXPECT_EQ(build_run_command("/srv/scripts/db/backup.sh", "", {}),
            "cd '/srv/scripts/db' && exec '/srv/scripts/db/backup.sh' 2>&1");
  // For a script directly under the root, the text before the last slash is empty, so the folder
  // has to be given as "/".
  EXPECT_EQ(build_run_command("/x.sh", "", {}), "cd '/' && exec '/x.sh' 2>&1");

  // The pid file receives the process group, so that a stop can reach the children of the script
  // too. env -i removes the inherited environment and leaves the script just the variables listed
  // here. The status is saved in s before rm runs, since rm would replace $? with its own.
  const std::string job =
      "cd '/srv/scripts' && { echo $(ps -o pgid= -p $$) > '/tmp/velmar-run-3-1.pid'; env -i HOME=\"$HOME\" "
      "LOGNAME=\"$LOGNAME\" SHELL=/bin/sh PATH='/usr/local/bin:/usr/bin:/bin' DB='prod' /bin/sh -c 'exec "
      "'\\''/srv/scripts/backup.sh'\\'' --full' 2>&1; s=$?; rm -f '/tmp/velmar-run-3-1.pid'; exit $s; }";
  std::string quoted;
  // The whole job becomes one single-quoted argument of the outer sh, so each quote in it turns
  // into '\''. Those that were already escaped for the inner sh are escaped a second time.
  for (char c : job) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  EXPECT_EQ(build_rehearsal_command("/srv/scripts/backup.sh", "--full", std::string(" /usr/local/bin:/usr/bin:/bin "),
                                    vars, "/tmp/velmar-run-3-1.pid"),
            "/bin/sh -c '" + quoted + "'");
  // No path and a path of blanks are treated alike: both fall back to /usr/bin:/bin. The searched
  // text has '\'' around the path because it sits inside the outer quotes.
  for (const auto& cron_path : {std::optional<std::string>(), std::optional<std::string>("  ")}) {
    EXPECT_NE(build_rehearsal_command("/s/x.sh", "", cron_path, {}, "/tmp/p").find("PATH='\\''/usr/bin:/bin'\\'' /bin/sh"),
              std::string::npos);
  }
}

TEST(ScriptLaunch, PidFilesAndTheirStopScript) {
  const std::string pid = rehearsal_pid_file("run-3");
  EXPECT_TRUE(pid.starts_with("/tmp/velmar-run-3-")) << pid;
  EXPECT_TRUE(pid.ends_with(".pid")) << pid;
  // The prefix "/tmp/velmar-run-3-" has 18 characters and ".pid" has 4, so the part between is
  // size() - 22 long and must hold nothing but digits.
  EXPECT_EQ(pid.substr(18, pid.size() - 22).find_first_not_of("0123456789"), std::string::npos) << pid;
  // The minus before the number sends the signal to the whole process group. INT, TERM and KILL
  // follow one second apart, to give the script time to end by itself. With a missing or empty pid
  // file no signal is sent, and the rm stands after the fi so that it runs in either case.
  EXPECT_EQ(rehearsal_stop_script("/tmp/it's.pid"),
            "p=$(cat '/tmp/it'\\''s.pid' 2>/dev/null); if [ -n \"$p\" ]; then kill -INT -\"$p\" 2>/dev/null; sleep 1; "
            "kill -TERM -\"$p\" 2>/dev/null; sleep 1; kill -KILL -\"$p\" 2>/dev/null; fi; rm -f '/tmp/it'\\''s.pid'");
}

}  // namespace
}  // namespace velmar::shell
