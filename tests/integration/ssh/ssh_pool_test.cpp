// The pool around real connections: the liveness probe, the idle watchdog's
// sweeps, leases, keep-alive death, disconnect and the bounded shutdown.
#include "app/idle_watchdog.hpp"
#include "app/shutdown.hpp"
#include "ssh/ssh_commands.hpp"
#include "ssh_test_support.hpp"
#include "stall_relay.hpp"

#include <mutex>
#include <thread>

namespace velmar::ssh::testing {
namespace {

using namespace std::chrono_literals;
using velmar::test::StallRelay;

// Follows connections after login: lookup, probing, idle sweeps, loss, disconnect and shutdown.
// login puts a session into pool_, on request through a StallRelay whose stall or drop plays a
// server that goes silent or vanishes. targets bundles both pools, the idle setting and the event
// sink for the watchdog's functions, and RecordedEvents collects what they and the probe report.
// Idle time is produced by back-dating the last activity, and the watchdog's loop runs on a
// SteppedSchedule, so no test waits out a real idle limit.
struct RecordedEvents {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> events;
  // The sink keeps a pointer to this object, which must therefore outlive whatever holds the sink.
  // The lock is needed because events arrive from runtime threads while the test reads on its own.
  ConnectionEvents sink() {
    return [this](std::string_view name, const std::string& id) {
      std::lock_guard lock(mutex);
      events.emplace_back(std::string(name), id);
    };
  }
  // Hands over the events and empties the list in one locked step, so the next call returns only
  // what came after this one.
  std::vector<std::pair<std::string, std::string>> taken() {
    std::lock_guard lock(mutex);
    return std::exchange(events, {});
  }
};

class SshPoolTest : public SshTest {
 protected:
  void SetUp() override {
    SshTest::SetUp();
    // A skip in the base SetUp only returns from that function. Without this check the code below
    // would go on without a server.
    if (IsSkipped()) return;
    trust_server();
  }
  // A key login, through `relay` when given (so the test can stall or cut it).
  std::string login(StallRelay* relay = nullptr, SessionSettings settings = {}) {
    auto p = params("KEY", relay != nullptr ? static_cast<std::uint16_t>(relay->port()) : 0);
    p.key_path = env("VELMAR_SSHD_CLIENT_KEY_ED25519");
    auto environment = this->environment();
    environment.session = settings;
    if (relay != nullptr) {
      // The relay listens on another port: trust the server's keys under that port too.
      std::ifstream in(env("VELMAR_SSHD_KNOWN_HOSTS"));
      // Appending keeps the entries already trusted. The stream closes at the end of this block,
      // so the new lines are on disk before the connect reads them.
      std::ofstream out(known_hosts(), std::ios::app);
      std::string line;
      const std::string from = "[127.0.0.1]:" + std::to_string(sshd_port());
      while (std::getline(in, line)) {
        if (line.starts_with(from)) out << "[127.0.0.1]:" << relay->port() << line.substr(from.size()) << "\n";
      }
    }
    return sync(runtime_, establish_ssh_session(pool_, std::move(p), std::move(environment)));
  }
  bool pooled(const std::string& id) { return sync(runtime_, find_connection(pool_, id)) != nullptr; }
  app::WatchdogTargets targets(std::function<void(const std::string&)> log = {}) {
    return app::WatchdogTargets{pool_, ftp_pool_, idle_, events_.sink(), nullptr, std::move(log)};
  }

  // Stays empty in these tests. The watchdog and the shutdown work on both pools, and the
  // watchdog's extra pause depends on both being empty.
  ftp::FtpPool ftp_pool_;
  IdleConfig idle_;
  RecordedEvents events_;
};

TEST_F(SshPoolTest, LookupsAndIds) {
  std::string first = login();
  std::string second = login();
  EXPECT_NE(first, second);
  // Same user, host and port, so the two ids may differ only from the '#' on.
  EXPECT_EQ(first.substr(0, first.find('#')), second.substr(0, second.find('#')));
  auto ids = sync(runtime_, sftp_active_connections(pool_));
  EXPECT_EQ(ids.size(), 2u);
  EXPECT_EQ(error_of(runtime_, get_connection(pool_, "nobody@nowhere:22#9")),
            "Connexion inconnue : nobody@nowhere:22#9. Reconnecte-toi.");
  EXPECT_EQ(error_of(runtime_, get_connection(pool_, "")), "Connexion inconnue : . Reconnecte-toi.");

  // Fetched before the disconnect, since the id cannot be looked up afterwards.
  auto held = connection(first);
  EXPECT_TRUE(sync(runtime_, sftp_disconnect(pool_, first)).is_null());
  EXPECT_TRUE(sync(runtime_, sftp_disconnect(pool_, first)).is_null());  // twice is harmless
  EXPECT_FALSE(pooled(first));
  EXPECT_TRUE(held->session_ended());  // a holder keeps its share of a disconnected record
}

TEST_F(SshPoolTest, ProbeTellsHealthyFromLost) {
  StallRelay relay(sshd_port());
  std::string healthy = login();
  std::string stalled = login(&relay);
  // Kept for comparison: a probe that counted as use would restart the idle time and could bring
  // it below this value.
  auto before = connection(healthy)->idle_time();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(sync(runtime_, sftp_probe(pool_, healthy, events_.sink())), Json(true));
  EXPECT_GE(connection(healthy)->idle_time(), before);  // a probe is not use
  EXPECT_EQ(sync(runtime_, sftp_probe(pool_, "unknown", events_.sink())), Json(false));
  // Neither a healthy connection nor an unknown id is a loss, so no event may have been sent so
  // far.
  EXPECT_TRUE(events_.taken().empty());

  // A stalled relay passes nothing on, so the probe gets neither an answer nor an error and ends
  // through its limit alone.
  relay.stall();
  ProbeOptions quick;
  quick.limit = 300ms;
  EXPECT_EQ(sync(runtime_, sftp_probe(pool_, stalled, events_.sink(), quick)), Json(false));
  EXPECT_FALSE(pooled(stalled));
  auto events = events_.taken();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], std::make_pair(std::string("connection:lost"), stalled));
}

TEST_F(SshPoolTest, WatchdogForgetsEndedSessions) {
  StallRelay relay(sshd_port());
  std::string id = login(&relay);
  relay.drop();
  auto record = connection(id);
  // The session notices the loss on its own thread, some time after the drop. The time cap turns a
  // session that never notices into a failed assertion instead of a hang.
  for (auto until = std::chrono::steady_clock::now() + 60s;
       !record->session_ended() && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(record->session_ended());
  auto watchdog = targets();
  sync(runtime_, app::dead_ssh_sweep(watchdog));
  EXPECT_FALSE(pooled(id));
  EXPECT_EQ(events_.taken(), (std::vector<std::pair<std::string, std::string>>{{"connection:lost", id}}));
}

TEST_F(SshPoolTest, IdleSweepRespectsTheLimitAndLeases) {
  std::string idle = login();
  std::string leased = login();
  std::string fresh = login();
  // 901 s and 899 s lie on either side of the 900 s limit set below, so only the age separates a
  // connection to close from one to keep.
  auto past = std::chrono::steady_clock::now() - 901s;
  connection(idle)->set_last_activity_for_test(past);
  connection(leased)->set_last_activity_for_test(past);
  connection(fresh)->set_last_activity_for_test(std::chrono::steady_clock::now() - 899s);
  auto watchdog = targets();

  idle_.seconds = 0;  // off: nothing closes for inactivity
  sync(runtime_, app::ssh_idle_sweep(watchdog));
  EXPECT_TRUE(pooled(idle));

  idle_.seconds = 900;
  {
    auto lease = acquire_connection_lease(connection(leased));
    // Back-dated again now that the lease exists, so that the lease itself, and not some recent
    // activity, has to keep the connection open.
    connection(leased)->set_last_activity_for_test(past);
    sync(runtime_, app::ssh_idle_sweep(watchdog));
    EXPECT_FALSE(pooled(idle));
    EXPECT_TRUE(pooled(leased));
    EXPECT_TRUE(pooled(fresh));
  }
  // The end of the lease counts as use: the connection stays for a further period.
  sync(runtime_, app::ssh_idle_sweep(watchdog));
  EXPECT_TRUE(pooled(leased));
  // One event for all three sweeps: the connections that were kept are not reported.
  EXPECT_EQ(events_.taken(), (std::vector<std::pair<std::string, std::string>>{{"connection:idle-closed", idle}}));
}

// The watchdog's schedule, stepped by the test instead of a timer: each pause
// is recorded, and `at_pause` runs before the watchdog goes on.
struct SteppedSchedule {
  // Thrown out of a pause to leave the watchdog's loop, which the tests have no other way to end.
  struct Stop {};
  std::vector<std::chrono::steady_clock::duration> pauses;
  // Compared after a pause has been recorded, when the count is at least 1, so the default of 0
  // never stops the loop.
  std::size_t stop_after = 0;
  std::function<asio::awaitable<void>(std::size_t index)> at_pause;

  app::Pause pause() {
    return [this](std::chrono::steady_clock::duration length) -> asio::awaitable<void> {
      // Recorded before the hook runs, which gives the first pause index 0. The stop comes after
      // the hook, so the last pause is observed too.
      pauses.push_back(length);
      if (at_pause) co_await at_pause(pauses.size() - 1);
      if (pauses.size() == stop_after) throw Stop{};
    };
  }
};

struct RecordedLog {
  std::mutex mutex;
  std::vector<std::string> lines;
  std::function<void(const std::string&)> sink() {
    return [this](const std::string& line) {
      std::lock_guard lock(mutex);
      lines.push_back(line);
    };
  }
};

TEST_F(SshPoolTest, WatchdogScheduleAddsTheExtraPauseOnlyWhileThePoolsAreEmpty) {
  std::string id = login();
  // Over the limit from the very start, so the moment of closing is decided by sweep_every and not
  // by the age.
  connection(id)->set_last_activity_for_test(std::chrono::steady_clock::now() - 901s);
  idle_.seconds = 900;
  RecordedLog log;
  auto watchdog = targets(log.sink());

  SteppedSchedule schedule;
  schedule.stop_after = 7;
  std::vector<bool> pooled_at_pause;
  schedule.at_pause = [&](std::size_t) -> asio::awaitable<void> {
    pooled_at_pause.push_back(co_await find_connection(pool_, id) != nullptr);
  };
  app::WatchdogTimings timings;
  timings.round = 5s;
  timings.empty_extra = 25s;
  timings.sweep_every = 3;
  timings.pause = schedule.pause();
  EXPECT_THROW(sync(runtime_, app::idle_watchdog(watchdog, timings)), SteppedSchedule::Stop);

  // Three rounds with the connection, the idle sweep of the third closes it;
  // from then on each round finds both pools empty and adds the extra pause.
  EXPECT_EQ(schedule.pauses, (std::vector<std::chrono::steady_clock::duration>{5s, 5s, 5s, 5s, 25s, 5s, 25s}));
  // The connection is still there at the third pause and gone at the fourth: a round pauses first
  // and sweeps afterwards.
  EXPECT_EQ(pooled_at_pause, (std::vector<bool>{true, true, true, false, false, false, false}));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"connexion fermée pour inactivité : " + id}));
  EXPECT_EQ(events_.taken(), (std::vector<std::pair<std::string, std::string>>{{"connection:idle-closed", id}}));
}

TEST_F(SshPoolTest, WatchdogLogLinesForLostHeldAndIdleConnections) {
  StallRelay relay(sshd_port());
  std::string lost = login(&relay);
  std::string held = login();
  std::string idle = login();
  relay.drop();
  auto record = connection(lost);
  for (auto until = std::chrono::steady_clock::now() + 60s;
       !record->session_ended() && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(record->session_ended());
  auto past = std::chrono::steady_clock::now() - 61s;
  auto lease = acquire_connection_lease(connection(held));
  connection(held)->set_last_activity_for_test(past);
  connection(idle)->set_last_activity_for_test(past);
  idle_.seconds = 60;
  RecordedLog log;
  auto watchdog = targets(log.sink());

  SteppedSchedule schedule;
  // The first round pauses and then sweeps, and the second pause stops the loop, so exactly one
  // sweep is seen.
  schedule.stop_after = 2;
  app::WatchdogTimings timings;
  timings.sweep_every = 1;
  timings.pause = schedule.pause();
  EXPECT_THROW(sync(runtime_, app::idle_watchdog(watchdog, timings)), SteppedSchedule::Stop);

  // Comparing whole vectors fixes the order as well: the lost connection is dealt with before the
  // idle ones.
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "connexion perdue : " + lost,
                           "inactivité : " + held + " maintenue par 1 opération(s) en cours",
                           "connexion fermée pour inactivité : " + idle,
                       }));
  // The held connection appears in the log but sends no event, because nothing happened to it.
  EXPECT_EQ(events_.taken(), (std::vector<std::pair<std::string, std::string>>{{"connection:lost", lost},
                                                                                {"connection:idle-closed", idle}}));
  EXPECT_TRUE(pooled(held));
}

TEST_F(SshPoolTest, SilentServerEndsAfterUnansweredKeepAlives) {
  StallRelay relay(sshd_port());
  SessionSettings settings;
  settings.keepalive_interval = 100ms;
  std::string id = login(&relay, settings);
  auto record = connection(id);
  // Five keep-alive intervals with the relay still passing traffic: answered keep-alives must not
  // add up towards ending the session.
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(record->session_ended()) << "answered keep-alives keep the session";
  relay.stall();
  for (auto until = std::chrono::steady_clock::now() + 60s;
       !record->session_ended() && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(record->session_ended());
}

TEST_F(SshPoolTest, ShutdownIsBoundedWhenAServerNeverAnswers) {
  StallRelay relay(sshd_port());
  std::string quiet = login(&relay);
  login();
  login();
  relay.stall();
  auto started = std::chrono::steady_clock::now();
  sync(runtime_, app::close_all_connections(pool_, ftp_pool_));
  auto took = std::chrono::steady_clock::now() - started;
  // The server never answers: without the bound this would not end at all. The margin is for a busy machine.
  EXPECT_LT(took, 1500ms + 5s);
  // The pool must end up empty even though one of the three servers' connections never completed
  // its goodbye.
  EXPECT_TRUE(sync(runtime_, list_connection_ids(pool_)).empty());
}

TEST_F(SshPoolTest, ShutdownGivesUpWhenThePoolStaysLocked) {
  login();
  auto held = sync(runtime_, pool_.lock_for_test());
  auto started = std::chrono::steady_clock::now();
  // The limit has to cover the wait for the pool lock as well, since the test holds that lock
  // throughout the call.
  sync(runtime_, app::close_all_connections(pool_, ftp_pool_, 300ms));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 300ms + 5s);  // the lock is never released
  // Released before the listing below, which needs the lock itself.
  held.release();
  EXPECT_EQ(sync(runtime_, list_connection_ids(pool_)).size(), 1u);  // never reached
}

TEST(SetIdleTimeout, StoresSecondsAndSaturates) {
  IdleConfig config;
  // The argument is in minutes and is stored in seconds: 15 becomes 15 * 60 = 900.
  set_idle_timeout(config, 15);
  EXPECT_EQ(config.seconds.load(), 900u);
  set_idle_timeout(config, 0);
  EXPECT_EQ(config.seconds.load(), 0u);
  // A tenth of the maximum times 60 is about six times what 64 bits can hold. Wrapping round could
  // leave a short limit that closes connections early, so the result stops at the maximum.
  set_idle_timeout(config, std::numeric_limits<std::uint64_t>::max() / 10);
  EXPECT_EQ(config.seconds.load(), std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace velmar::ssh::testing
