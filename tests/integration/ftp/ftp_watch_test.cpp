// What watches FTP connections from outside a command: the time limits of a session, the watchdog's NOOP check and
// idle sweep, and the goodbye at exit; against the real vsftpd, through a relay that can fall silent.
#include "ftp_test_support.hpp"

#include "app/idle_watchdog.hpp"
#include "app/shutdown.hpp"
#include "ftp/ftp_text.hpp"
#include "stall_relay.hpp"

#include <csignal>
#include <cstdio>
#include <mutex>
#include <regex>

namespace velmar::ftp::testing {
namespace {

using namespace std::chrono_literals;
using velmar::test::StallRelay;

struct Recorded {
  std::mutex mutex;
  std::vector<std::string> lines;
  std::vector<std::pair<std::string, std::string>> events;
};

// Once logged in with the ordinary limits: a relay that falls silent is found out quickly.
FtpTimings short_timings() {
  FtpTimings timings;
  timings.reply = 2s;
  timings.data_idle = 2s;
  return timings;
}

class FtpWatch : public FtpTest {
 protected:
  void SetUp() override {
    FtpTest::SetUp();
    // A session that breaks in the NOOP check may leave the pool by its own report first: both say the same.
    pool_.set_lost_listener([this](const std::string& id) {
      std::lock_guard lock(recorded_.mutex);
      recorded_.lines.push_back("connexion FTP perdue : " + id);
      recorded_.events.emplace_back("connection:lost", id);
    });
  }
  app::WatchdogTargets targets() {
    auto events = [this](std::string_view name, const std::string& id) {
      std::lock_guard lock(recorded_.mutex);
      recorded_.events.emplace_back(std::string(name), id);
    };
    auto log = [this](const std::string& line) {
      std::lock_guard lock(recorded_.mutex);
      recorded_.lines.push_back(line);
    };
    return app::WatchdogTargets{ssh_pool_, pool_, idle_, events, nullptr, log};
  }
  std::string connect_through(StallRelay& relay) {
    auto p = params(static_cast<std::uint16_t>(relay.port()), false);
    std::string id = connect(std::move(p));
    connection(id)->session().set_timings(short_timings());
    return id;
  }

  // The server's processes for one control connection: those whose socket has our local port as its peer.
  static std::vector<int> server_processes(std::uint16_t client_port) {
    std::vector<int> pids;
    const std::string command = "ss -Htnp 'dport = :" + std::to_string(client_port) + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return pids;
    std::string output;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) output += chunk;
    ::pclose(pipe);
    const std::regex pid(R"(pid=(\d+))");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), pid); it != std::sregex_iterator(); ++it) {
      const int found = std::stoi((*it)[1]);
      if (found != ::getpid()) pids.push_back(found);
    }
    return pids;
  }

  ssh::ConnectionPool ssh_pool_;
  ssh::IdleConfig idle_;
  Recorded recorded_;
};

TEST_F(FtpWatch, NoopKeepsTheLivingSkipsTheBusyAndDropsTheDead) {
  const std::string alive = connect(params(plain_port(), false));
  const std::string busy = connect(params(plain_port(), false));
  const std::string dead = connect(params(plain_port(), false));
  auto held = sync(runtime_, connection(busy)->control_lock().lock());
  const std::uint16_t dead_port = connection(dead)->session().local_port();
  auto pids = server_processes(dead_port);
  ASSERT_FALSE(pids.empty());
  for (int pid : pids) ::kill(pid, SIGKILL);
  // Killed server processes close their socket: wait for that state, with a limit only a hang reaches.
  const auto gone_by = std::chrono::steady_clock::now() + 60s;
  while (!server_processes(dead_port).empty() && std::chrono::steady_clock::now() < gone_by)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(server_processes(dead_port).empty()) << "the killed server processes still hold their socket";

  const auto alive_used = connection(alive)->last_activity();
  auto watch = targets();
  sync(runtime_, app::ftp_liveness_check(watch, 10s));
  held.release();
  EXPECT_NE(connection(alive), nullptr);
  EXPECT_NE(connection(busy), nullptr);
  EXPECT_EQ(connection(dead), nullptr);
  EXPECT_EQ(recorded_.lines, (std::vector<std::string>{"connexion FTP perdue : " + dead}));
  EXPECT_EQ(recorded_.events, (std::vector<std::pair<std::string, std::string>>{{"connection:lost", dead}}));
  // The probe is not a use: it keeps no connection from becoming idle.
  EXPECT_EQ(connection(alive)->last_activity(), alive_used);
}

TEST_F(FtpWatch, IdleSweepClosesTheIdleUnlessTheLimitIsZero) {
  const std::string idle = connect(params(plain_port(), false));
  const std::string used = connect(params(plain_port(), false));
  connection(idle)->set_last_activity(std::chrono::steady_clock::now() - 2h);
  auto watch = targets();
  idle_.seconds = 0;
  sync(runtime_, app::ftp_idle_sweep(watch));
  EXPECT_NE(connection(idle), nullptr);
  idle_.seconds = 3600;
  sync(runtime_, app::ftp_idle_sweep(watch));
  EXPECT_EQ(connection(idle), nullptr);
  EXPECT_NE(connection(used), nullptr);
  EXPECT_EQ(recorded_.lines, (std::vector<std::string>{"connexion FTP fermée pour inactivité : " + idle}));
  EXPECT_EQ(recorded_.events, (std::vector<std::pair<std::string, std::string>>{{"connection:idle-closed", idle}}));
}

// The server stalls past the reply limit, then resumes: at the limit the connection is closed and reported lost,
// and once the user reconnects the next command works.
TEST_F(FtpWatch, AServerSilentPastTheLimitLosesTheConnectionAndAReconnectWorks) {
  StallRelay relay(plain_port());
  const std::string id = connect_through(relay);
  relay.stall();
  const std::string stalled = error_of(runtime_, ftp_list_dir(pool_, id, "/"));
  EXPECT_EQ(stalled, "VELMAR_ERR:read_dir\x1f/ : Connection error: no reply within 2 s");
  // Our side is closed at once: the relay sees it go while still stalled.
  EXPECT_TRUE(relay.wait_for_open_connections(0, 60s));
  wait_until([&] { return connection(id) == nullptr; });
  EXPECT_EQ(connection(id), nullptr);
  {
    std::lock_guard lock(recorded_.mutex);
    EXPECT_EQ(recorded_.events, (std::vector<std::pair<std::string, std::string>>{{"connection:lost", id}}));
  }
  EXPECT_EQ(error_of(runtime_, ftp_mkdir(pool_, id, folder_ + "/x")), "Connexion inconnue : " + id + ". Reconnecte-toi.");

  relay.resume();
  const std::string again = connect_through(relay);
  EXPECT_EQ(sync(runtime_, ftp_mkdir(pool_, again, folder_ + "/x")), Json(nullptr));
  EXPECT_TRUE(fs::is_directory(disk(folder_ + "/x")));
  EXPECT_EQ(sync(runtime_, ftp_list_dir(pool_, again, folder_))[0]["name"], "x");
}

// vsftpd stopped and resumed: its session never answers the command it read while stopped (measured: PASV taken at
// the resume and never answered), so only the limit ends the wait; the connection is then lost, and once the user
// reconnects the next command works.
TEST_F(FtpWatch, AStoppedServerLosesTheConnectionAndAReconnectWorksOnceItResumes) {
  const std::string id = connect(params(plain_port(), false));
  connection(id)->session().set_timings(short_timings());
  const auto pids = server_processes(connection(id)->session().local_port());
  ASSERT_FALSE(pids.empty());
  for (int pid : pids) ::kill(pid, SIGSTOP);
  const std::string stalled = error_of(runtime_, ftp_list_dir(pool_, id, folder_));
  for (int pid : pids) ::kill(pid, SIGCONT);
  EXPECT_EQ(stalled, "VELMAR_ERR:read_dir\x1f" + folder_ + " : Connection error: no reply within 2 s");
  wait_until([&] { return connection(id) == nullptr; });
  EXPECT_EQ(connection(id), nullptr);
  {
    std::lock_guard lock(recorded_.mutex);
    EXPECT_EQ(recorded_.events, (std::vector<std::pair<std::string, std::string>>{{"connection:lost", id}}));
  }
  const std::string again = connect(params(plain_port(), false));
  make_file(folder_ + "/after");
  EXPECT_EQ(sync(runtime_, ftp_list_dir(pool_, again, folder_))[0]["name"], "after");
}

// A stat that could not ask says so: the file is there, and a silent server must not make it "not there".
TEST_F(FtpWatch, AStatDuringAStallFailsInsteadOfAnsweringMissing) {
  StallRelay relay(plain_port());
  const std::string id = connect_through(relay);
  const std::string file = folder_ + "/there.txt";
  make_file(file, "here");
  ASSERT_EQ(sync(runtime_, ftp_stat(pool_, id, file))["exists"], true);
  relay.stall();
  const std::string stalled = "Examen de " + file + " impossible : Connection error: no reply within 2 s";
  EXPECT_EQ(error_of(runtime_, ftp_stat(pool_, id, file)), stalled);
  // The connection is lost from then on: a later stat fails as well, with the stall's text until the connection has
  // left the pool and as an unknown connection after, never as "absent".
  const std::string again = error_of(runtime_, ftp_stat(pool_, id, file));
  EXPECT_TRUE(again == stalled || again == "Connexion inconnue : " + id + ". Reconnecte-toi.") << again;
}

TEST_F(FtpWatch, ExitSaysGoodbyeAndDoesNotWaitForASilentServer) {
  const std::string answering = connect(params(plain_port(), false));
  StallRelay relay(plain_port());
  const std::string silent = connect_through(relay);
  auto kept = connection(answering);
  relay.stall();
  sync(runtime_, app::close_all_connections(ssh_pool_, pool_));
  EXPECT_EQ(sync(runtime_, pool_.size()), 0u);
  // The server answered QUIT and closed: nothing more comes through that session.
  auto guard = sync(runtime_, kept->control_lock().lock());
  EXPECT_FALSE(sync(runtime_, kept->session().noop(10s)));
}

TEST_F(FtpWatch, ExitEndsAtItsLimitWhenQuitIsNeverAnswered) {
  StallRelay relay(plain_port());
  // The ordinary limits: a reply may take 60 s, so only the exit's own limit can end the wait.
  const std::string silent = connect(params(static_cast<std::uint16_t>(relay.port()), false));
  relay.stall();
  const auto started = std::chrono::steady_clock::now();
  sync(runtime_, app::close_all_connections(ssh_pool_, pool_));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, 400ms);  // QUIT's reply was waited for, as long as a goodbye may take
  // Within the exit's 1.5 s, far below the 60 s reply limit; the margin is for a busy machine.
  EXPECT_LT(took, 1500ms + 5s);
  EXPECT_EQ(sync(runtime_, pool_.size()), 0u);
}

}  // namespace
}  // namespace velmar::ftp::testing
