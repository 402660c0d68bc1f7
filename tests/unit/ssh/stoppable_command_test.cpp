// The stoppable wrapper under dash, run as sshd runs a channel's command: a session of its own, a pipe as input.
#include "ssh/stoppable_command.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace velmar::ssh {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 60s;  // only a guard against a hang; the waits end on a state

struct Started {
  pid_t pid = -1;
  int input = -1;
};

Started start(const std::string& line) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    ::dup2(fds[0], 0);
    ::close(fds[0]);
    ::close(fds[1]);
    ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    ::_exit(126);
  }
  ::close(fds[0]);
  return {pid, fds[1]};
}

// The wait status once it ended.
int ended(pid_t pid) {
  int status = 0;
  const auto limit = std::chrono::steady_clock::now() + kPatience;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > limit) {
      ::kill(-pid, SIGKILL);
      ADD_FAILURE() << "still running";
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  return status;
}

TEST(StoppableCommand, KeepsTheCommandsStatusAndItsQuotes) {
  const Started run = start(stoppable_command("[ \"it's\" = \"it's\" ] && exit 7"));
  const int status = ended(run.pid);
  ::close(run.input);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

// The number a shell command prints.
int number_from(const std::string& command) {
  int n = -1;
  if (FILE* out = ::popen(command.c_str(), "r")) {
    if (std::fscanf(out, "%d", &n) != 1) n = -1;
    ::pclose(out);
  }
  return n;
}

// Waits until the session `sid` holds `wanted` live processes; false if it never does.
bool session_holds(pid_t sid, int wanted) {
  // Zombies do not count: they wait for a parent to read them.
  const std::string live = "ps -o stat= -s " + std::to_string(sid) + " | grep -vc '^Z'";
  for (auto limit = std::chrono::steady_clock::now() + kPatience; std::chrono::steady_clock::now() < limit;) {
    if (number_from(live) == wanted) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(StoppableCommand, TheEndOfItsInputEndsAQuietCommandAndAllItStarted) {
  const Started run = start(stoppable_command("sleep 300 & sleep 300"));
  // The shells and the two sleeps are up before the input goes.
  const std::string sleeps = "pgrep -s " + std::to_string(run.pid) + " -x sleep | wc -l";
  for (auto limit = std::chrono::steady_clock::now() + kPatience;
       number_from(sleeps) != 2 && std::chrono::steady_clock::now() < limit;) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(number_from(sleeps), 2);
  ::close(run.input);
  const int status = ended(run.pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(session_holds(run.pid, 0));
}

}  // namespace
}  // namespace velmar::ssh
