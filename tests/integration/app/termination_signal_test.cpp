// SIGTERM and SIGINT end the real program the ordinary way: exit status 0
// and the cache of external-edit copies removed, as when the last window closes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmar::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kLimit = 60s;  // generous: a busy machine starts WebKit slowly

// Forks and runs argv with stdin on /dev/null; extra_env holds "NAME=value" strings. A keep_fd of
// 0 or more leaves stdout alone, and the descriptor itself reaches the program because nothing in
// the child closes it. The caller gets -1 if the fork fails; a program that cannot be run exits
// with 127.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env, int keep_fd = -1) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  for (const auto& entry : extra_env) ::putenv(const_cast<char*>(entry.c_str()));
  int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, STDIN_FILENO);
  if (keep_fd < 0) ::dup2(null, STDOUT_FILENO);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

// The exit status once the process has ended, or nothing within `limit`.
std::optional<int> wait_for_exit(pid_t pid, std::chrono::steady_clock::duration limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    // The result is the raw wait status, to be read with WIFEXITED and WEXITSTATUS. Success also
    // reaps the child, so its pid must not be used afterwards.
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

// True once the process catches `signal_number` (its handler is installed).
bool wait_for_caught_signal(pid_t pid, int signal_number, std::chrono::steady_clock::duration limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (!line.starts_with("SigCgt:")) continue;
      // The field is a hexadecimal mask with signal n at bit n - 1: SIGTERM (15) is 0x4000 and
      // SIGINT (2) is 0x2. stoull skips the tab after the colon.
      unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      if (mask & (1ull << (signal_number - 1))) return true;
    }
    int ignored = 0;
    // A child that has ended can no longer install a handler, so the wait stops here instead of
    // using up the limit.
    if (::waitpid(pid, &ignored, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Gives each signal its own X server and its own folder tree; the parameter is the signal number.
class TerminationSignal : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
    root_ = fs::temp_directory_path() / ("velmar-signal-test-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(GetParam()));
    for (const char* dir : {"home", "data", "cache", "config", "state"}) fs::create_directories(root_ / dir);
    // Xvfb picks a free display and writes its number on the pipe once it accepts clients.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
                  {}, ready[1]);
    ::close(ready[1]);
    // The parent's copy of the write end is closed by now, so if Xvfb dies without an answer
    // read() returns 0 and the loop ends instead of blocking.
    std::string number;
    char c = 0;
    while (::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
    display_ = ":" + number;
  }
  // Runs after a skip or a failed assertion too, hence the tests for what was really started. The
  // program goes before the X server it draws on, and the folder goes last.
  void TearDown() override {
    if (app_ > 0 && !wait_for_exit(app_, 0s)) {
      ::kill(app_, SIGKILL);
      wait_for_exit(app_, kLimit);
    }
    if (xvfb_ > 0) {
      ::kill(xvfb_, SIGTERM);
      wait_for_exit(xvfb_, kLimit);
    }
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }

  fs::path root_;
  std::string display_;
  // Both pids stay at -1 until a spawn; the > 0 tests in TearDown matter because kill() with -1
  // signals every process it may reach.
  pid_t xvfb_ = -1;
  pid_t app_ = -1;
};

TEST_P(TerminationSignal, TakesTheOrdinaryExitPath) {
  // The planted copy gives the last check its meaning: without it, a missing folder would prove
  // nothing.
  const fs::path edits = root_ / "cache" / "com.quorv.velmar" / "edits";
  fs::create_directories(edits / "session-1");
  std::ofstream(edits / "session-1" / "notes.txt") << "a copy being edited\n";

  // The XDG and HOME entries keep the program inside root_, and GDK_BACKEND makes it use the Xvfb
  // display even when the tests run in a Wayland session.
  app_ = spawn({VELMAR_BINARY_PATH}, {
                                         "DISPLAY=" + display_,
                                         "GDK_BACKEND=x11",
                                         "HOME=" + (root_ / "home").string(),
                                         "XDG_DATA_HOME=" + (root_ / "data").string(),
                                         "XDG_CACHE_HOME=" + (root_ / "cache").string(),
                                         "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                                         "XDG_STATE_HOME=" + (root_ / "state").string(),
                                     });
  // A signal sent before the handler is installed would end the process by its default action.
  ASSERT_TRUE(wait_for_caught_signal(app_, GetParam(), kLimit)) << "the program never came to catch the signal";
  ASSERT_EQ(::kill(app_, GetParam()), 0);
  auto status = wait_for_exit(app_, kLimit);
  ASSERT_TRUE(status) << "the program did not end after the signal";
  // Already reaped: TearDown must not signal a pid the system may have given to another process.
  app_ = -1;
  EXPECT_TRUE(WIFEXITED(*status)) << "ended by a signal instead of exiting";
  EXPECT_EQ(WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, 0);
  EXPECT_FALSE(fs::exists(edits)) << "the edits cache outlived the exit";
}

INSTANTIATE_TEST_SUITE_P(SigtermAndSigint, TerminationSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "SIGTERM" : "SIGINT"; });

}  // namespace
}  // namespace velmar::app
