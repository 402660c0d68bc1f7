// The cron commands' pure halves: the probe's reading, the crontab listing's outcome and the
// command lines of the log scan, the log tail and the live tail.
#include "runtime/command_error.hpp"
#include "shell/cron_commands.hpp"
#include "shell/cron_probe.hpp"
#include "shell/live_tail.hpp"
#include "text/text_codec.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmar::shell {
namespace {

TEST(CronProbe, OffsetsAndEpochs) {
  // An offset is a sign and exactly four digits. The sign covers hours and minutes together:
  // "-0330" is -(3 * 60 + 30) = -210. There is no range check, so "+9999" gives 99 * 60 + 99 =
  // 6039.
  const std::pair<std::string, std::optional<std::int32_t>> offsets[] = {
      {"+0200", 120}, {"-0330", -210}, {"+0000", 0}, {"+0545", 345}, {"+9999", 6039},
      {"+01:00", std::nullopt}, {"0100", std::nullopt}, {"+100", std::nullopt}, {"UTC", std::nullopt},
      {"+01a0", std::nullopt}, {"", std::nullopt}};
  for (const auto& [word, minutes] : offsets) EXPECT_EQ(parse_utc_offset(word), minutes) << word;
  // One sign is allowed, and the whole word must be digits after it. Both ends of the 64-bit range
  // are accepted, and a number beyond them gives nothing instead of a clipped value.
  const std::pair<std::string, std::optional<std::int64_t>> epochs[] = {
      {"1700000000", 1700000000}, {"+17", 17}, {"-17", -17}, {"17e8", std::nullopt}, {"-", std::nullopt},
      {"+", std::nullopt}, {"+-5", std::nullopt}, {"--5", std::nullopt}, {"12345678901234567890", std::nullopt},
      {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN}, {"", std::nullopt}};
  for (const auto& [word, value] : epochs) EXPECT_EQ(parse_epoch(word), value) << word;
}

TEST(CronProbe, OutputsBecomeTheEnvironment) {
  struct Case {
    const char* name;
    std::string output;
    Json expected;
  };
  // Builds the expected object with its members in the order of the output, since the test also
  // compares the dumped text. A nullptr argument becomes a JSON null, meaning that the probe gave
  // no answer.
  auto environment = [](bool command, Json daemon, Json path, bool flock, Json clock, Json offset) {
    Json j = Json::object();
    j["hasCommand"] = command;
    j["daemon"] = daemon;
    j["loginPath"] = path;
    j["hasFlock"] = flock;
    j["clock"] = clock;
    j["tzOffsetMinutes"] = offset;
    return j;
  };
  // Several rows show what happens to partial answers. The two halves of a clock line are read
  // apart, so a bad epoch still leaves the offset 60. The first CLOCK line is final: after "+17
  // +01:00" the offset stays null, even though a later line has a good one. The login path is
  // trimmed, must contain a slash, and ends at a second PATH_BEGIN when there is no end marker.
  const Case cases[] = {
      {"all there", "CMD_YES\nD_YES\nFLOCK_YES\nCLOCK 1700000000 +0200\nPATH_BEGIN\n/usr/bin:/bin\nPATH_END\n",
       environment(true, true, "/usr/bin:/bin", true, 1700000000, 120)},
      {"no daemon, carriage returns", "CMD_YES\r\nD_NO\r\nFLOCK_NO\r\nCLOCK 5 -0330\r\nPATH_BEGIN\r\n/bin\r\nPATH_END\r\n",
       environment(true, false, "/bin", false, 5, -210)},
      {"neither tool", "CMD_NO\nD_UNKNOWN\nFLOCK_NO\n", environment(false, nullptr, nullptr, false, nullptr, nullptr)},
      // CMD_YES holds D_YES, CMD_NO holds D_NO: only whole lines count.
      {"no daemon line", "CMD_YES\nCMD_NO\n  D_YES\n", environment(true, nullptr, nullptr, false, nullptr, nullptr)},
      {"a greeting between the markers", "CLOCK  17  \nPATH_BEGIN\nWelcome home\n/usr/local/bin:/usr/bin\nPATH_END\n",
       environment(false, nullptr, "Welcome home\n/usr/local/bin:/usr/bin", false, 17, nullptr)},
      {"leading blanks count, CLOCKS does not, the first clock line wins",
       "CLOCKS 1 +0100\n \tCLOCK +17 +01:00\nCLOCK 3 +0100\n", environment(false, nullptr, nullptr, false, 17, nullptr)},
      {"bad epoch words", "CLOCK 17e8 +0100\n", environment(false, nullptr, nullptr, false, nullptr, 60)},
      {"markers without a path", "PATH_BEGIN\n  \nPATH_END\n", environment(false, nullptr, nullptr, false, nullptr, nullptr)},
      {"no slash", "PATH_BEGIN\nnothing\nPATH_END", environment(false, nullptr, nullptr, false, nullptr, nullptr)},
      {"no end marker, a second begin", "PATH_BEGIN /a:/b PATH_BEGIN /c",
       environment(false, nullptr, "/a:/b", false, nullptr, nullptr)},
      {"empty", "", environment(false, nullptr, nullptr, false, nullptr, nullptr)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json got = parse_cron_probe(c.output);
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(got.dump(), c.expected.dump());  // member order too
  }
}

TEST(CronProbe, TheScriptIsOneLineOfBlankSeparatedStatements) {
  const std::string script = cron_probe_script();
  // The runs of blanks are part of the expected text, so a change in the layout of the script
  // breaks this test even if the shell would read it the same way.
  EXPECT_TRUE(script.starts_with("command -v crontab >/dev/null 2>&1 && echo CMD_YES || echo CMD_NO;          if "));
  EXPECT_NE(script.find("then            if pgrep -x cron"), std::string::npos);
  EXPECT_NE(script.find("then            if systemctl is-active"), std::string::npos);
  // printf %s adds no newline after the path, so the bare echo is what puts PATH_END on a line of
  // its own.
  EXPECT_TRUE(script.ends_with("printf %s \"$PATH\"); echo; echo PATH_END"));
  EXPECT_EQ(script.find('\n'), std::string::npos);
}

TEST(CronList, ATextComesOnlyFromAWholeListingWithAStatus) {
  struct Case {
    const char* name;
    bool status_received;
    std::uint32_t status;
    bool signalled;
    bool truncated;
    std::string bytes;
    std::optional<std::string> text;  // nothing: the error
    std::string error;
  };
  const std::string too_long = "Crontab trop longue pour être lue en entier : Velmar refuse de la réécrire tronquée.";
  const std::string cut = "Lecture de la crontab interrompue : le serveur n'a pas rendu de code de sortie.";
  const std::string latin1 = "# caf\xe9\n0 * * * * echo \xe0\n";
  // The length is judged before the status: 65,536 bytes are too long even with status 1, while
  // 65,535 pass. Status 1 with no output is a user without a crontab and gives an empty text. A
  // zero in `status` proves nothing unless `status_received` is set, and a signal is refused
  // although a status came with it.
  const Case cases[] = {
      {"a crontab", true, 0, false, false, "* * * * * true\n", "* * * * * true\n", ""},
      {"none", true, 1, false, false, "", "", ""},
      {"65,535 bytes whole", true, 0, false, false, std::string(65'535, 'x'), std::string(65'535, 'x'), ""},
      {"65,536 bytes", true, 0, false, false, std::string(65'536, 'x'), std::nullopt, too_long},
      {"too long with a failure status", true, 1, false, false, std::string(65'536, 'x'), std::nullopt, too_long},
      {"cut by the runner", true, 0, false, true, std::string(100, 'x'), std::nullopt, too_long},
      {"no status (the session went)", false, 255, false, false, "* * * * * tr", std::nullopt, cut},
      {"no status (a clean close)", false, 0, false, false, "* * * * * tr", std::nullopt, cut},
      {"a signal", true, 143, true, false, "* * *", std::nullopt, cut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ssh::ExecResult result;
    result.status_received = c.status_received;
    result.exit_status = c.status;
    result.signalled = c.signalled;
    result.truncated = c.truncated;
    result.raw_output = c.bytes;
    if (c.text) {
      EXPECT_EQ(crontab_from_listing(result), *c.text);
    } else {
      try {
        crontab_from_listing(result);
        // Reached only if the call did not throw. It records the failure without leaving the test,
        // so the remaining rows still run.
        ADD_FAILURE() << "taken";
      } catch (const CommandError& error) {
        EXPECT_EQ(error.what(), c.error);
      }
    }
  }
  ssh::ExecResult latin;
  latin.status_received = true;
  latin.raw_output = latin1;
  // \xe9 and \xe0 are not valid UTF-8 here. They must survive the way to text and back unchanged,
  // or saving an edited crontab would alter lines the user never touched.
  EXPECT_EQ(text::encode_text(crontab_from_listing(latin)), latin1);
}

TEST(CronLogs, CommandLinesQuoteTheirPathsAndBoundTheirCounts) {
  // The *.log stands outside the quotes so that the shell expands it, while the folder stays one
  // word. A quote in the name closes the string, adds an escaped quote and opens it again. The
  // first stat uses the GNU form and the second the BSD form, for servers where the first one
  // fails.
  EXPECT_EQ(build_cron_scan_command("/home/u/it's dir"),
            "stat -c '%n %Y %s' '/home/u/it'\\''s dir'/*.log 2>/dev/null || stat -f '%N %m %z' '/home/u/it'\\''s "
            "dir'/*.log 2>/dev/null");
  // The -- keeps "-x.log" from being read as options. The second tail limits the bytes as well,
  // since 200 lines can be of any length.
  EXPECT_EQ(build_cron_tail_command("-x.log", 200), "tail -n 200 -- '-x.log' 2>/dev/null | tail -c 60000");
  EXPECT_EQ(build_cron_tail_command("/l", 100'000), "tail -n 5000 -- '/l' 2>/dev/null | tail -c 60000");
  EXPECT_EQ(build_tail_command("/var/log/app.log", 200), "tail -n 200 -F -- '/var/log/app.log' 2>&1");
  EXPECT_EQ(build_tail_command("it's.log", 0), "tail -n 0 -F -- 'it'\\''s.log' 2>&1");
  // The count is cut to 1000 here, against 5000 for the log tail above. Within single quotes the
  // shell does not expand the tilde, so "~/x" reaches tail as it is.
  EXPECT_EQ(build_tail_command("~/x", UINT32_MAX), "tail -n 1000 -F -- '~/x' 2>&1");
}

}  // namespace
}  // namespace velmar::shell
