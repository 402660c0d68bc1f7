// The server command runner on the real sshd: statuses, output caps and
// order, refused and dead sessions, standard input, quoting in dash and bash.
#include "ssh/command_runner.hpp"
#include "ssh/shell_quote.hpp"
#include "text/text_codec.hpp"
#include "ssh_test_support.hpp"

#include <csignal>
#include <future>
#include <thread>

namespace velmar::ssh::testing {
namespace {

class SshExecTest : public SshTest {
 protected:
  void SetUp() override {
    SshTest::SetUp();
    if (IsSkipped()) return;
    trust_server();
    connection_ = connection(login("KEY"));
  }
  void TearDown() override {
    connection_.reset();
    SshTest::TearDown();
  }
  std::string login(const char* role) { return login_as(role); }
  ExecResult run(const std::string& command, std::string input = {}, SshConnection* on = nullptr) {
    return sync(runtime_, ssh_exec(on != nullptr ? *on : *connection_, command, runtime::SecretText(std::move(input))));
  }
  std::shared_ptr<SshConnection> connection_;
};

TEST_F(SshExecTest, StatusesAndOutput) {
  struct Case {
    const char* command;
    std::uint32_t status;
    std::string output;
  };
  const Case cases[] = {
      {"true", 0, ""},
      {"echo oops >&2; exit 3", 3, "oops\n"},
      {"printf a; sleep 0.1; printf b >&2; sleep 0.1; printf c", 0, "abc"},
      {"printf '\\377ok'", 0, "\xEF\xBF\xBDok"},
      {"kill -TERM $$", 143, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto result = run(c.command);
    EXPECT_EQ(result.exit_status, c.status);
    EXPECT_EQ(result.output, c.output);
    EXPECT_TRUE(result.status_received);
    EXPECT_FALSE(result.truncated);
  }
}

TEST_F(SshExecTest, OutputIsCappedAndTheRunStillEnds) {
  struct Case {
    const char* command;
    std::size_t size;
    bool truncated;
  };
  const Case cases[] = {
      {"head -c 65536 /dev/zero", 65536, false},
      {"head -c 65537 /dev/zero", 65536, true},
      {"head -c 8000000 /dev/zero; exit 4", 65536, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto result = run(c.command);
    EXPECT_EQ(result.output.size(), c.size);
    EXPECT_EQ(result.truncated, c.truncated);
  }
  EXPECT_EQ(run("head -c 8000000 /dev/zero; exit 4").exit_status, 4u);
}

// Output without end: past the cap and a bounded drain the channel is closed,
// so no server keeps the runner reading (and no run without a deadline lasts for ever).
TEST_F(SshExecTest, EndlessOutputIsCutOffAfterTheDrain) {
  auto result = sync(runtime_, ssh_exec(*connection_, "cat /dev/zero", {}, without_deadline()));
  EXPECT_EQ(result.output.size(), kExecOutputCap);
  EXPECT_TRUE(result.truncated);
  EXPECT_NE(result.exit_status, 0u);
  EXPECT_EQ(run("echo still").output, "still\n");
}

// The session's server process killed under a running command: the run ends with 255, never a success.
TEST_F(SshExecTest, SessionKilledMidCommandAnswers255) {
  const fs::path marker = home_ / "session-pid";
  ::chmod(home_.c_str(), 0777);
  std::string command = "echo $PPID > " + single_quoted(marker.string()) + "; sleep 60";
  auto running = asio::co_spawn(runtime_.io(), ssh_exec(*connection_, command), asio::use_future);
  std::string pid;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       pid.empty() && std::chrono::steady_clock::now() < until;) {
    std::ifstream in(marker);
    std::getline(in, pid);
    if (pid.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(::kill(std::stoi(pid), SIGKILL), 0);
  ASSERT_EQ(running.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  ExecResult result = running.get();
  EXPECT_EQ(result.exit_status, 255u);
  EXPECT_FALSE(result.status_received);
}

TEST_F(SshExecTest, StandardInputReachesTheCommand) {
  std::string big(3'000'000, 'x');  // larger than the channel window
  big.back() = 'y';
  EXPECT_EQ(run("wc -c", big).output, "3000000\n");
  EXPECT_EQ(run("tail -c 1", big).output, "y");
  EXPECT_EQ(run("cat", "").output, "");  // empty input: only end-of-file
}

TEST_F(SshExecTest, SftpOnlyAccountAnswersWithoutRunning) {
  auto sftp_only = connection(login("SFTPONLY"));
  auto result = run("rm -rf /nonexistent-velmar", {}, sftp_only.get());
  EXPECT_EQ(result.exit_status, 1u);
  EXPECT_NE(result.output.find("sftp"), std::string::npos) << result.output;
}

// The server takes the channel but cannot start the command: its session
// process may fork no more once its user's process limit is lowered to one.
TEST_F(SshExecTest, ExecRefusedByTheServerIsReported) {
  auto limited = run("prlimit --pid $PPID --nproc=1");
  ASSERT_EQ(limited.exit_status, 0u) << limited.output;
  auto error = error_of(runtime_, ssh_exec(*connection_, "true"));
  EXPECT_EQ(error, "Exécution impossible : Channel request exec failed");
  // The channel was let go and the session lives on: the next refusal reads the same.
  EXPECT_FALSE(connection_->session_ended());
  EXPECT_EQ(error_of(runtime_, ssh_exec(*connection_, "true")), error);
}

TEST_F(SshExecTest, DeadlineAbandonsTheRunAndFreesItsChannel) {
  ExecOptions options;
  options.limit = std::chrono::milliseconds(300);
  auto error = error_of(runtime_, ssh_exec(*connection_, "sleep 30", {}, options));
  EXPECT_EQ(error, "Commande sans réponse après 0 s.");
  // A time-out is told apart from a refusal: the command may still be running.
  EXPECT_THROW(sync(runtime_, ssh_exec(*connection_, "sleep 30", {}, options)), ExecTimedOut);
  // The connection is still fine for the next run.
  EXPECT_EQ(run("echo still").output, "still\n");
}

TEST_F(SshExecTest, HostileNamesReachTheCommandAsOneWord) {
  const std::string names[] = {
      "plain",          "with space",     "it's",     "'",          "''", "$(touch /tmp/velmar-pwned)",
      "`id`",           "a\\b",           "line\nbreak", "-rf",     "*", "\"quoted\"",
      "tab\there",      "\xff\xfe bytes", "$HOME",    "; echo hi", "",
  };
  for (const char* shell : {"dash", "bash"}) {
    for (const auto& name : names) {
      SCOPED_TRACE(std::string(shell) + " " + name);
      std::string inner = "printf %s " + single_quoted(name);
      auto result = run(std::string(shell) + " -c " + single_quoted(inner));
      EXPECT_EQ(result.exit_status, 0u) << result.output;
      EXPECT_EQ(result.output, text::to_utf8_lossy(name));
    }
  }
  EXPECT_FALSE(fs::exists("/tmp/velmar-pwned"));
}

}  // namespace
}  // namespace velmar::ssh::testing
