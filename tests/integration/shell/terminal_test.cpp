// Terminals on the real sshd: a flood into a page that never acknowledges stays bounded and holds
// the server back, acknowledgements resume it with every byte whole; writes keep their order
// through the command table; refused channels, pseudo-terminals and idle closes; login shells.
#include "../../unit/support/test_support.hpp"
#include "app/command_table.hpp"
#include "app/idle_watchdog.hpp"
#include "app/shared_state.hpp"
#include "shell/terminal_commands.hpp"
#include "ssh/command_runner.hpp"
#include "ssh/session/session_core.hpp"
#include "ssh_test_support.hpp"
#include "stall_relay.hpp"

#include <openssl/evp.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace velmar::ssh::testing {
namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 120s;  // only a guard against a hang; every wait ends on a state

// What the page would have received: the bytes, the end marker and the events.
struct Received {
  std::mutex mutex;
  std::condition_variable changed;
  std::string bytes;
  std::uint64_t acked = 0;
  std::uint64_t most_in_flight = 0;
  bool ended = false;
  std::vector<std::pair<std::string, Json>> events;

  // Also for states that nothing here is told of (the channel's queue): looked at again every few milliseconds.
  template <class Pred>
  bool wait(Pred pred) {
    std::unique_lock lock(mutex);
    for (auto until = std::chrono::steady_clock::now() + kPatience; !pred();) {
      if (std::chrono::steady_clock::now() >= until) return false;
      changed.wait_for(lock, 10ms);
    }
    return true;
  }
  std::size_t size() {
    std::lock_guard lock(mutex);
    return bytes.size();
  }
  bool holds(std::string_view text) {
    std::lock_guard lock(mutex);
    return bytes.find(text) != std::string::npos;
  }
  std::size_t count_events(const std::string& name, const Json& payload) {
    std::lock_guard lock(mutex);
    return static_cast<std::size_t>(std::count(events.begin(), events.end(), std::pair(name, payload)));
  }
};

class RecordingSink final : public shell::OutputSink {
 public:
  explicit RecordingSink(std::shared_ptr<Received> received) : received_(std::move(received)) {}
  ~RecordingSink() override {
    std::lock_guard lock(received_->mutex);
    received_->ended = true;
    received_->changed.notify_all();
  }
  void send(std::string bytes) override {
    std::lock_guard lock(received_->mutex);
    received_->bytes += bytes;
    received_->most_in_flight =
        std::max<std::uint64_t>(received_->most_in_flight, received_->bytes.size() - received_->acked);
    received_->changed.notify_all();
  }

 private:
  std::shared_ptr<Received> received_;
};

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

class TerminalTest : public SshTest {
 protected:
  void SetUp() override {
    SshTest::SetUp();
    if (IsSkipped()) return;
    trust_server();
  }
  void TearDown() override {
    for (auto* registry : {&registry_, &app_.state.get<shell::ShellRegistry>()}) {
      for (auto& [id, terminal] : registry->take_all()) shell::close_terminal(*terminal);
    }
    // The app's readers end with their terminals and its sessions with the fixture's, whose threads SshTest
    // waits for: only then may the app's runtime go (a body that ended early leaves a reader waiting).
    sync(runtime_, app_.state.get<ConnectionPool>().take_all());
    SshTest::TearDown();
  }
  std::string login(const char* role, std::uint16_t port = 0) { return login_as(role, port); }
  shell::ShellEvents events_into(std::shared_ptr<Received> received) {
    return [received](std::string_view event, const Json& payload) {
      std::lock_guard lock(received->mutex);
      received->events.emplace_back(std::string(event), payload);
      received->changed.notify_all();
    };
  }
  asio::awaitable<Json> open(const std::string& connection_id, std::shared_ptr<Received> received) {
    return shell::shell_open(pool_, registry_, events_into(received), connection_id, 80, 24,
                             std::make_unique<RecordingSink>(received));
  }
  void type(const std::string& id, const std::string& text) { sync(runtime_, shell::shell_write(registry_, id, text)); }
  void acknowledge(const std::string& id, Received& received) {
    std::uint64_t bytes = 0;
    {
      std::lock_guard lock(received.mutex);
      bytes = received.bytes.size() - received.acked;
      received.acked += bytes;
    }
    shell::shell_ack(registry_, id, bytes);
  }
  std::string exec(const std::string& connection_id, const std::string& command) {
    return sync(runtime_, ssh_exec(*connection(connection_id), command)).output;
  }

  shell::ShellRegistry registry_;
  // The application as the page drives it, for the tests that go through the command table.
  test::TestApp app_;
};

TEST_F(TerminalTest, AFloodIntoAPageThatNeverAcknowledgesStaysBoundedAndResumesWhole) {
  const std::string id = login("KEY");
  const std::string expected = exec(id, "head -c 6291456 /dev/urandom > ~/flood && base64 ~/flood | sha256sum");
  auto received = std::make_shared<Received>();
  const std::string terminal_id = sync(runtime_, open(id, received)).get<std::string>();
  EXPECT_EQ(terminal_id, id + "/t1");
  auto terminal = *registry_.find(terminal_id);

  // The markers are written so that the echoed command line does not hold them.
  // "-" is not a base64 character, so the end marker cannot turn up inside the data.
  type(terminal_id, "stty -echo -onlcr; printf '%s%s\\n' -BEG IN-; base64 ~/flood; printf '%s%s\\n' -EN D-\n");
  ASSERT_TRUE(received->wait([&] { return terminal->flow->unacked.load() > shell::kGateAbove; }));
  // Gated: the channel's queue fills up to its bound and no further, so the rest stays on the server. A reader
  // that fell behind before the gate may have left bytes with libssh, which are read back only as the queue is
  // taken from: then the queue stays where the gate found it.
  ASSERT_TRUE(received->wait([&] {
    return terminal->writer->queued_bytes() + 64 * 1024 >= ChannelCore::kReceiveBound ||
           terminal->writer->library_keeps_bytes();
  }));
  EXPECT_LE(terminal->writer->queued_bytes(), ChannelCore::kReceiveBound);
  EXPECT_EQ(exec(id, "pgrep -u \"$(id -u)\" -x base64 >/dev/null && echo writing"), "writing\n");
  EXPECT_FALSE(received->holds("-END-\n"));

  // Acknowledging what came resumes the stream until its end.
  while (!received->holds("-END-\n")) {
    acknowledge(terminal_id, *received);
    received->wait([&] {
      return received->bytes.size() > received->acked || received->bytes.find("-END-\n") != std::string::npos;
    });
  }
  {
    std::lock_guard lock(received->mutex);
    EXPECT_LE(received->most_in_flight, shell::kGateAbove + 2 * 65'536);
    auto begin = received->bytes.find("-BEGIN-\n");
    auto end = received->bytes.find("-END-\n");
    ASSERT_NE(begin, std::string::npos);
    std::string flood = received->bytes.substr(begin + 8, end - begin - 8);
    EXPECT_EQ(sha256_hex(flood) + "  -\n", expected);
  }

  shell::shell_close(registry_, terminal_id);
  ASSERT_TRUE(received->wait([&] { return received->ended; }));
  EXPECT_EQ(received->count_events("term:closed", Json{{"id", terminal_id}, {"data", ""}}), 1u);
  EXPECT_FALSE(registry_.find(terminal_id));
}

TEST_F(TerminalTest, ClosingAGatedTerminalDeliversWhatWasQueuedThenAnnouncesIt) {
  const std::string id = login("KEY");
  auto received = std::make_shared<Received>();
  const std::string terminal_id = sync(runtime_, open(id, received)).get<std::string>();
  auto terminal = *registry_.find(terminal_id);
  type(terminal_id, "head -c 6291456 /dev/zero | base64\n");
  ASSERT_TRUE(
      received->wait([&] { return terminal->writer->queued_bytes() + 64 * 1024 >= ChannelCore::kReceiveBound; }));
  const std::size_t before = received->size();
  const std::size_t queued = terminal->writer->queued_bytes();

  shell::shell_close(registry_, terminal_id);
  ASSERT_TRUE(received->wait([&] { return received->ended; }));
  EXPECT_GE(received->size(), before + queued);
  EXPECT_EQ(received->count_events("term:closed", Json{{"id", terminal_id}, {"data", ""}}), 1u);
  EXPECT_EQ(shell::shell_close(registry_, terminal_id), nullptr);  // twice: nothing more
  try {
    sync(runtime_, shell::shell_write(registry_, terminal_id, "x"));
    ADD_FAILURE() << "a write to a closed terminal was taken";
  } catch (const CommandError& error) {
    EXPECT_EQ(std::string(error.what()), "Terminal inconnu : " + terminal_id);
  }
}

// Through the command table, as the page sends them: none is awaited before the next goes.
TEST_F(TerminalTest, AThousandUnawaitedWritesArriveInOrder) {
  const std::string id = login("KEY");
  auto& app = app_;
  ASSERT_TRUE(sync(runtime_, app.state.get<ConnectionPool>().insert(id, connection(id))));
  auto received = std::make_shared<Received>();
  auto& registry = app.state.get<shell::ShellRegistry>();
  const std::string terminal_id =
      sync(app.runtime, shell::shell_open(app.state.get<ConnectionPool>(), registry, events_into(received), id, 80, 24,
                                          std::make_unique<RecordingSink>(received)))
          .get<std::string>();
  sync(app.runtime, shell::shell_write(registry, terminal_id,
                                       "stty raw -echo; echo RE''ADY; head -c 1000 > ~/order; echo DO''NE\n"));
  ASSERT_TRUE(received->wait([&] { return received->bytes.find("READY") != std::string::npos; }));

  std::string sent;
  for (int i = 0; i < 1000; ++i) sent += static_cast<char>('a' + (i * 7) % 26);
  std::vector<test::AnswerBox> boxes(sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    ASSERT_TRUE(
        app.dispatch("shell_write", Json{{"terminalId", terminal_id}, {"data", std::string(1, sent[i])}}, boxes[i]));
  }
  for (auto& box : boxes) EXPECT_TRUE(box.wait(kPatience).value().ok);
  ASSERT_TRUE(received->wait([&] { return received->bytes.find("DONE") != std::string::npos; }));
  EXPECT_EQ(exec(id, "cat ~/order"), sent);
  shell::shell_close(registry, terminal_id);
  ASSERT_TRUE(received->wait([&] { return received->ended; }));
}

TEST_F(TerminalTest, RefusalsAreFailuresAndLeaveNoTerminal) {
  struct Case {
    const char* role;
    std::uint16_t port;
    std::string error_start;
  };
  const Case cases[] = {
      {"NOTTY", 0, "Allocation du terminal impossible : "},
      // The limited server's one session is the SFTP one.
      {"KEY", static_cast<std::uint16_t>(std::stoi(env("VELMAR_SSHD_LIMITED_PORT"))),
       "Ouverture du canal impossible : "},
  };
  fs::path limited_hosts = env("VELMAR_SSHD_LIMITED_KNOWN_HOSTS");
  {
    std::ofstream append(known_hosts(), std::ios::app);
    std::ifstream more(limited_hosts);
    append << more.rdbuf();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    const std::string id = login(c.role, c.port);
    auto received = std::make_shared<Received>();
    std::string error = error_of(runtime_, open(id, received));
    EXPECT_TRUE(error.starts_with(c.error_start)) << error;
    if (c.port != 0) {
      EXPECT_TRUE(error.ends_with(
          ".\n\nLe serveur a refusé un canal supplémentaire. C'est en général sa limite de sessions simultanées "
          "(MaxSessions, 10 par défaut) : ferme un terminal ou un suivi de log, ou reconnecte-toi."))
          << error;
    }
    EXPECT_EQ(registry_.size(), 0u);
    EXPECT_TRUE(sync(runtime_, pool_.find(id)));  // the connection stays
  }
  EXPECT_EQ(error_of(runtime_, open("nobody@nowhere:22#9", std::make_shared<Received>())),
            "Connexion inconnue : nobody@nowhere:22#9. Reconnecte-toi.");
}

TEST_F(TerminalTest, AnOpenReplacesTheConnectionsTerminalAndTheOldCloseNamesOnlyItself) {
  const std::string id = login("KEY");
  auto first = std::make_shared<Received>();
  auto second = std::make_shared<Received>();
  const std::string old_id = sync(runtime_, open(id, first)).get<std::string>();
  const std::string new_id = sync(runtime_, open(id, second)).get<std::string>();
  EXPECT_NE(old_id, new_id);
  ASSERT_TRUE(first->wait([&] { return first->ended; }));
  EXPECT_EQ(first->count_events("term:closed", Json{{"id", old_id}, {"data", ""}}), 1u);
  EXPECT_EQ(registry_.size(), 1u);
  type(new_id, "echo still''here\n");
  EXPECT_TRUE(second->wait([&] { return second->bytes.find("stillhere") != std::string::npos; }));
}

TEST_F(TerminalTest, AnIdleCloseAnnouncesTheTerminalTwiceBeforeTheConnection) {
  const std::string id = login("KEY");
  auto received = std::make_shared<Received>();
  const std::string terminal_id = sync(runtime_, open(id, received)).get<std::string>();
  // The prompt is output, which counts as use: only once it has come can the connection look idle.
  ASSERT_TRUE(received->wait([&] { return received->bytes.find('$') != std::string::npos; }));
  connection(id)->set_last_activity_for_test(std::chrono::steady_clock::now() - 1h);
  IdleConfig idle;
  idle.seconds = 60;
  ftp::FtpPool ftp_pool;
  auto events = events_into(received);
  app::WatchdogTargets targets{
      pool_,
      ftp_pool,
      idle,
      [events](std::string_view event, const std::string& connection_id) { events(event, Json(connection_id)); },
      [&](const std::string& connection_id) { shell::close_connection_terminal(registry_, events, connection_id); },
      [](const std::string&) {}};
  sync(runtime_, app::ssh_idle_sweep(targets));
  ASSERT_TRUE(received->wait([&] { return received->ended; }));
  const Json closed{{"id", terminal_id}, {"data", ""}};
  EXPECT_EQ(received->count_events("term:closed", closed), 2u);  // from the watchdog and from the reader
  std::lock_guard lock(received->mutex);
  ASSERT_EQ(received->events.size(), 3u);
  EXPECT_EQ(received->events[0], std::pair(std::string("term:closed"), closed));
  EXPECT_EQ(std::count(received->events.begin(), received->events.end(),
                       std::pair(std::string("connection:idle-closed"), Json(id))),
            1);
}

TEST_F(TerminalTest, LoginShellsAreReportedTrimmed) {
  // zsh and mksh sit where the harness found them.
  auto login_shell_of = [](const char* role) {
    std::string user = env((std::string("VELMAR_SSH_") + role + "_USER").c_str());
    std::string line;
    if (FILE* out = ::popen(("getent passwd " + user).c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, out) != nullptr) line += buffer;
      ::pclose(out);
    }
    return line.substr(line.rfind(':') + 1, line.find_last_not_of('\n') - line.rfind(':'));
  };
  const std::pair<const char*, std::string> cases[] = {
      {"KEY", "/bin/bash"}, {"DASHSH", "/bin/sh"}, {"ZSH", login_shell_of("ZSH")}, {"MKSH", login_shell_of("MKSH")}};
  EXPECT_TRUE(cases[2].second.ends_with("/zsh")) << cases[2].second;
  EXPECT_TRUE(cases[3].second.ends_with("/mksh")) << cases[3].second;
  for (const auto& [role, shell] : cases) {
    SCOPED_TRACE(role);
    const std::string id = login(role);
    EXPECT_EQ(sync(runtime_, shell::shell_login_shell(pool_, id)), Json(shell));
  }
  EXPECT_EQ(error_of(runtime_, shell::shell_login_shell(pool_, "nobody@nowhere:22#9")),
            "Connexion inconnue : nobody@nowhere:22#9. Reconnecte-toi.");
}

TEST_F(TerminalTest, ALoginShellQueryOnAStalledServerTimesOutAndFreesItsChannel) {
  test::StallRelay relay(sshd_port());
  auto p = params("KEY", relay.port());
  p.key_path = env("VELMAR_SSHD_CLIENT_KEY_ED25519");
  {
    std::ofstream hosts(known_hosts(), std::ios::app);
    std::ifstream keys(env("VELMAR_SSHD_KNOWN_HOSTS"));
    std::string line;
    const std::string from = fmt::format("[127.0.0.1]:{}", sshd_port());
    while (std::getline(keys, line)) {
      if (line.starts_with(from))
        hosts << fmt::format("[127.0.0.1]:{}", relay.port()) << line.substr(from.size()) << '\n';
    }
  }
  const std::string id = connect(std::move(p));
  relay.stall();
  EXPECT_EQ(error_of(runtime_, shell::shell_login_shell(pool_, id, 1s)), "Délai dépassé.");
  relay.resume();
  EXPECT_EQ(sync(runtime_, shell::shell_login_shell(pool_, id)), Json("/bin/bash"));
}

}  // namespace
}  // namespace velmar::ssh::testing
