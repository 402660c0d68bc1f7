// Script runs, live tails and the cron commands on the real sshd, under bash and dash login
// shells: output, codes, terminal size, stops (rehearsals leave no process and no pid file),
// refusals that give everything back, tails that follow a file by name, crontabs byte for byte.
#include "../../unit/support/test_support.hpp"
#include "shell/cron_commands.hpp"
#include "shell/live_tail.hpp"
#include "shell/script_runs.hpp"
#include "ssh/command_runner.hpp"
#include "ssh/shell_quote.hpp"
#include "ssh_test_support.hpp"
#include "stall_relay.hpp"
#include "text/text_codec.hpp"

#include <openssl/evp.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <sstream>

namespace velmar::ssh::testing {
namespace {

using namespace std::chrono_literals;
// Drives script runs, live tails and cron commands through a live sshd, and checks both what the
// client is told and what stays behind on the server. Launches hand stream_'s sink to the shell
// code and note the returned id in started_; output and endings then collect in stream_ under its
// mutex. A test waits there for a text or an ending, and looks at the server itself with exec on
// the same connection. Teardown closes whatever still runs and waits for the ending of each noted
// id before the fixture's members go.
constexpr auto kPatience = 120s;  // only a guard against a hang; every wait ends on a state

// EVP_DecodeBlock writes three bytes for every four characters and counts the padding as zero
// bytes, so the padding has to be cut off afterwards.
std::string from_base64(const std::string& text) {
  std::string bytes(text.size() / 4 * 3, '\0');
  int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                               reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  bytes.resize(static_cast<std::size_t>(std::max(length, 0)));
  // "eA==" decodes to three bytes, of which two are padding: one byte, "x", stays.
  if (text.ends_with("==")) bytes.resize(bytes.size() - 2);
  else if (text.ends_with("=")) bytes.resize(bytes.size() - 1);
  return bytes;
}

// The events one window would have received, with the streams' bytes joined per id.
struct Stream {
  // Guards bytes and events. done_of and count_held read them without locking, so their callers
  // must hold it.
  std::mutex mutex;
  std::condition_variable changed;
  // Joined rather than kept per event, so a text split over two events is still found.
  std::map<std::string, std::string> bytes;
  std::vector<std::pair<std::string, Json>> events;

  // The returned function keeps a bare pointer to this Stream, which must therefore outlive the
  // runs and tails it was given to.
  shell::StreamEvents sink() {
    return [this](std::string_view event, const Json& payload) {
      std::lock_guard lock(mutex);
      if (event.ends_with(":data")) bytes[payload["id"].get<std::string>()] += from_base64(payload["data"].get<std::string>());
      // Data events are recorded here as well, after their bytes were joined, so a waiter that
      // wakes up sees both.
      events.emplace_back(std::string(event), payload);
      changed.notify_all();
    };
  }
  // The predicate runs with the mutex held: it may use done_of and count_held, but not count,
  // text_of or wait_done, which would lock it a second time. False means that the time ran out.
  template <class Pred>
  bool wait(Pred pred) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kPatience, pred);
  }
  bool wait_for_text(const std::string& id, std::string_view text) {
    // Searches everything received so far, so a text that came before the call counts as well.
    return wait([&] { return bytes[id].find(text) != std::string::npos; });
  }
  // Knows script endings only; a tail ends with "tail:closed" and is waited for through
  // wait_closed.
  std::optional<Json> done_of(const std::string& id) {
    for (const auto& [name, payload] : events) {
      if (name == "script:done" && payload["id"] == id) return payload;
    }
    return std::nullopt;
  }
  Json wait_done(const std::string& id) {
    EXPECT_TRUE(wait([&] { return done_of(id).has_value(); }));
    // The lock was let go after the wait, but events only grows, so the ending found there is
    // still present. After a time-out the answer is a JSON null.
    std::lock_guard lock(mutex);
    return done_of(id).value_or(Json());
  }
  // Under the lock (inside a wait) or through count.
  std::size_t count_held(const std::string& name, const std::string& id) {
    return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [&](const auto& event) {
      return event.first == name && event.second["id"] == id;
    }));
  }
  std::size_t count(const std::string& name, const std::string& id) {
    std::lock_guard lock(mutex);
    return count_held(name, id);
  }
  bool wait_closed(const std::string& id) {
    return wait([&] { return count_held("tail:closed", id) > 0; });
  }
  std::string text_of(const std::string& id) {
    std::lock_guard lock(mutex);
    return bytes[id];
  }
};

class ShellRunsTest : public SshTest {
 protected:
  void SetUp() override {
    SshTest::SetUp();
    // A skip in the base's SetUp returns only from there; without this check the rest would go on
    // without a server.
    if (IsSkipped()) return;
    trust_server();
  }
  void TearDown() override {
    // The pumps reach this fixture's members: each has to have ended before they go.
    for (auto& [id, tail] : tails_.take_all()) tail->writer->close();
    for (auto& [id, run] : runs_.take_all()) run->writer->close();
    // Runs that ended long ago pass at once, since their events are kept. The id's prefix tells
    // which ending to look for.
    for (const auto& id : started_) {
      EXPECT_TRUE(stream_.wait([&] {
        return stream_.count_held(id.starts_with("run-") ? "script:done" : "tail:closed", id) > 0;
      })) << id;
    }
    SshTest::TearDown();
  }

  // The input is fed to the command's standard input, which lets tests pass awkward names and raw
  // bytes without quoting them.
  std::string exec(const std::string& id, const std::string& command, std::string input = {}) {
    return sync(runtime_, ssh_exec(*connection(id), command, runtime::SecretText::copy_of(input))).output;
  }
  // A script in ~/scripts (made executable), answered as its absolute path.
  std::string put_script(const std::string& id, const std::string& name, const std::string& body) {
    // The tilde stays outside the quotes so that the shell expands it, while the name is quoted.
    // The steps are chained with &&, so the path is printed, without a line feed, only if all of
    // them worked.
    return exec(id, "f=~/scripts/" + single_quoted(name) +
                        " && mkdir -p \"$(dirname \"$f\")\" && cat > \"$f\" && chmod +x \"$f\" && printf %s \"$f\"",
                "#!/bin/sh\n" + body);
  }
  std::string root(const std::string& id) { return exec(id, "printf %s ~/scripts"); }
  shell::ScriptRequest request(const std::string& id, const std::string& path, bool rehearse = false) {
    shell::ScriptRequest r;
    r.connection_id = id;
    // Asks the server for the absolute folder, so building a request already runs one command on
    // the connection.
    r.root = root(id);
    r.path = path;
    r.rehearse = rehearse;
    return r;
  }
  std::string run(shell::ScriptRequest r) {
    return started(sync(runtime_, shell::script_run(pool_, runs_, stream_.sink(), std::move(r))));
  }
  std::string tail(const std::string& id, const std::string& path, std::uint32_t lines) {
    return started(sync(runtime_, shell::tail_open(pool_, tails_, stream_.sink(), id, path, lines)));
  }
  std::string started(const Json& id) {
    // Noted as soon as the launch answers, so teardown waits for this id even when an ASSERT
    // leaves the test early.
    started_.push_back(id.get<std::string>());
    return started_.back();
  }
  // A running rehearsal's pid file (other test processes number their runs alike).
  std::string pid_file_of(const std::string& run_id) {
    // Ask while the run is still registered. Once it has ended the answer is a path that does not
    // exist, and a check that the pid file is gone would then pass for any run.
    auto found = runs_.find(run_id);
    if (!found || !(*found)->rehearsal) return "/nonexistent";
    return (*found)->rehearsal->pid_file;
  }
  // For states that send no event, such as the server's process list. The state is checked before
  // the first sleep, so one already reached costs no delay.
  bool wait_until(const std::function<bool()>& state) {
    for (auto until = std::chrono::steady_clock::now() + kPatience; !state();) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  std::vector<std::string> started_;
  shell::RunRegistry runs_;
  shell::TailRegistry tails_;
  Stream stream_;
};

const char* const kShells[] = {"KEY", "DASHSH"};

TEST_F(ShellRunsTest, NormalRunsReportOutputDirectoryAndCode) {
  for (const char* role : kShells) {
    SCOPED_TRACE(role);
    const std::string id = login_as(role);
    struct Case {
      const char* ending;
      Json code;
    };
    // A script that kills its own shell has no exit code, so the expected code is null rather than
    // a number.
    const Case cases[] = {{"exit 0", 0}, {"exit 2", 2}, {"kill -KILL $$", nullptr}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.ending);
      // The quote and the blanks in the path and the quote in DB all have to survive the shell's
      // quoting on the way to the script.
      const std::string path = put_script(id, "sub dir/it's.sh", "pwd; echo to-stderr >&2; echo \"$1|$DB\"; " + std::string(c.ending) + "\n");
      auto r = request(id, path);
      r.args = "  one  ";
      // "1X" is no valid shell variable name; the run has to go through despite it.
      r.vars = {{"DB", "O'Brien"}, {"1X", "no"}};
      const std::string run_id = run(std::move(r));
      Json done = stream_.wait_done(run_id);
      EXPECT_EQ(done, (Json{{"id", run_id}, {"code", c.code}, {"cancelled", false}}));
      const std::string out = stream_.text_of(run_id);
      // A normal run has a terminal, which turns a line feed into "\r\n" and joins standard error
      // to the output. The folder printed is the script's own, not the login folder.
      EXPECT_NE(out.find(root(id) + "/sub dir\r\n"), std::string::npos) << out;
      EXPECT_NE(out.find("to-stderr"), std::string::npos) << out;
      EXPECT_NE(out.find("one|O'Brien"), std::string::npos) << out;
      EXPECT_EQ(connection(id)->in_use(), 0u);
    }
  }
  EXPECT_EQ(runs_.size(), 0u);
}

TEST_F(ShellRunsTest, ATerminalOf120By40ThatResizes) {
  const std::string id = login_as("KEY");
  // The second size is printed only once ~/go-size exists, so the resize is sure to be requested
  // before it is read.
  const std::string path =
      put_script(id, "size.sh", "stty size; while [ ! -e ~/go-size ]; do sleep 0.05; done; stty size\n");
  // A file left by an earlier run would let the script pass its loop at once.
  exec(id, "rm -f ~/go-size");
  const std::string run_id = run(request(id, path));
  // stty prints rows before columns, while script_resize takes columns first: 100, 50 reads back
  // as "50 100".
  ASSERT_TRUE(stream_.wait_for_text(run_id, "40 120"));
  EXPECT_EQ(shell::script_resize(runs_, run_id, 100, 50), nullptr);
  exec(id, "touch ~/go-size");
  ASSERT_TRUE(stream_.wait_for_text(run_id, "50 100"));
  EXPECT_EQ(stream_.wait_done(run_id)["code"], 0);
  EXPECT_EQ(shell::script_resize(runs_, run_id, 1, 1), nullptr);  // ended: nothing
}

TEST_F(ShellRunsTest, StoppingANormalRunInterruptsIt) {
  for (const char* role : kShells) {
    SCOPED_TRACE(role);
    const std::string id = login_as(role);
    // "ready" comes after the trap is set, so the stop cannot arrive too early. The short sleep
    // matters as well: a shell runs its trap only once the command in the foreground has ended.
    const std::string path = put_script(id, "trap.sh", "trap 'echo caught; exit 7' INT\necho ready\nwhile :; do sleep 0.05; done\n");
    const std::string run_id = run(request(id, path));
    ASSERT_TRUE(stream_.wait_for_text(run_id, "ready"));
    EXPECT_EQ(sync(runtime_, shell::script_stop(pool_, runs_, run_id)), nullptr);
    // Code 7 comes from the trap, which shows that the script was interrupted and could still
    // finish by itself; cancelled is true all the same.
    EXPECT_EQ(stream_.wait_done(run_id), (Json{{"id", run_id}, {"code", 7}, {"cancelled", true}}));
    EXPECT_NE(stream_.text_of(run_id).find("caught"), std::string::npos);
    EXPECT_EQ(sync(runtime_, shell::script_stop(pool_, runs_, run_id)), nullptr);  // twice: nothing
    EXPECT_EQ(stream_.count("script:done", run_id), 1u);
  }
}

TEST_F(ShellRunsTest, RehearsalsRunInACleanEnvironmentAndLeaveNoPidFile) {
  for (const char* role : kShells) {
    SCOPED_TRACE(role);
    const std::string id = login_as(role);
    // The script waits for ~/go-env after printing, which keeps the run alive while its pid file
    // is looked at.
    const std::string path = put_script(id, "env.sh", "env; echo END; while [ ! -e ~/go-env ]; do sleep 0.05; done\n");
    // The first value has blanks around it that must be trimmed; without a value the PATH must be
    // "/usr/bin:/bin".
    for (const std::optional<std::string>& cron_path : {std::optional<std::string>(" /opt/x:/usr/bin:/bin "),
                                                        std::optional<std::string>()}) {
      exec(id, "rm -f ~/go-env");
      auto r = request(id, path, true);
      r.cron_path = cron_path;
      // "A-B" is no valid variable name: it must not reach the script, or the check against the
      // allowed names below fails.
      r.vars = {{"DB", "prod"}, {"A-B", "skip"}};
      const std::string run_id = run(std::move(r));
      // A bare line feed, unlike the "\r\n" of a normal run: a rehearsal has no terminal.
      ASSERT_TRUE(stream_.wait_for_text(run_id, "END\n"));
      const std::string pid_file = pid_file_of(run_id);
      EXPECT_EQ(exec(id, "test -s " + single_quoted(pid_file) + " && echo kept"), "kept\n");
      exec(id, "touch ~/go-env");
      EXPECT_EQ(stream_.wait_done(run_id)["code"], 0);
      // Checked without polling, so the file has to be gone by the time the ending event is seen.
      EXPECT_EQ(exec(id, "test -e " + single_quoted(pid_file) + " || echo gone"), "gone\n");
      std::map<std::string, std::string> vars;
      std::istringstream lines(stream_.text_of(run_id));
      // Each line is cut at its first "=", so a value may contain further ones; "END" stops the
      // reading.
      for (std::string line; std::getline(lines, line) && line != "END";) vars[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
      EXPECT_EQ(vars["PATH"], cron_path ? "/opt/x:/usr/bin:/bin" : "/usr/bin:/bin");
      EXPECT_EQ(vars["SHELL"], "/bin/sh");
      EXPECT_EQ(vars["DB"], "prod");
      EXPECT_EQ(vars["HOME"], exec(id, "printf %s \"$HOME\""));
      EXPECT_EQ(vars["LOGNAME"], env((std::string("VELMAR_SSH_") + role + "_USER").c_str()));
      // HOME to DB are set for the script; PWD, OLDPWD, _ and SHLVL are allowed because shells add
      // them by themselves.
      const std::set<std::string> allowed{"HOME", "LOGNAME", "SHELL", "PATH", "DB", "PWD", "OLDPWD", "_", "SHLVL"};
      for (const auto& [name, value] : vars) EXPECT_TRUE(allowed.contains(name)) << name << "=" << value;
    }
  }
}

TEST_F(ShellRunsTest, StoppingARehearsalLeavesNoProcessAndNoPidFile) {
  for (const char* role : kShells) {
    SCOPED_TRACE(role);
    const std::string id = login_as(role);
    const std::string path = put_script(id, "long.sh", "echo ready\nwhile :; do sleep 0.05; done\n");
    const std::string run_id = run(request(id, path, true));
    ASSERT_TRUE(stream_.wait_for_text(run_id, "ready"));
    // Taken before the stop, since an ended run is no longer in the registry.
    const std::string pid_file = pid_file_of(run_id);
    // The brackets keep the search from finding itself: the pattern matches "long.sh", but the
    // command line of the shell that runs pgrep holds "lon[g].sh".
    auto running = [&] { return exec(id, "pgrep -f -u \"$(id -u)\" scripts/lon[g].sh >/dev/null && echo yes || echo no"); };
    // Proves that the pattern finds the script while it runs, so the "no" awaited after the stop
    // means something.
    EXPECT_EQ(running(), "yes\n");
    EXPECT_EQ(sync(runtime_, shell::script_stop(pool_, runs_, run_id)), nullptr);
    EXPECT_EQ(stream_.wait_done(run_id)["cancelled"], true);
    EXPECT_TRUE(wait_until([&] { return running() == "no\n"; }));
    EXPECT_EQ(exec(id, "test -e " + single_quoted(pid_file) + " || echo gone"), "gone\n");
    EXPECT_EQ(shell::script_resize(runs_, run_id, 80, 24), nullptr);
  }
}

TEST_F(ShellRunsTest, RefusedLaunchesGiveEverythingBack) {
  const std::string id = login_as("NOTTY");
  const std::string path = put_script(id, "x.sh", "echo hi\n");
  // The counter only grows. Comparing with it shows how far a refused launch got before it failed.
  const std::uint64_t before = runs_.runs.load();
  std::string error = error_of(runtime_, shell::script_run(pool_, runs_, stream_.sink(), request(id, path)));
  EXPECT_TRUE(error.starts_with("Allocation du terminal impossible : ")) << error;
  EXPECT_EQ(connection(id)->in_use(), 0u);
  EXPECT_EQ(runs_.size(), 0u);
  EXPECT_EQ(runs_.runs.load(), before + 1);  // a late failure uses its number up

  struct Case {
    std::string root, path;
    std::string error;
  };
  const std::string r = root(id);
  // The link lies inside the scripts folder but leads to /bin/true outside it, so the refusal must
  // follow the link's target and not its name.
  exec(id, "mkdir -p ~/scripts/folder && ln -sf /bin/true ~/scripts/link.sh");
  const Case cases[] = {
      {"/", "/x.sh", "La racine des scripts ne peut pas être « / »."},
      {r, r + "/../x.sh", "Chemin de script invalide."},
      {r, r + "/link.sh", "Ce script est hors du dossier des scripts."},
      {r, r + "/folder", "Ce n'est pas un fichier."},
      // OpenSSH resolves a path whose last component is missing, not one whose folder is.
      // The server's words once, not "No such file: No such file".
      {r + "-none/sub", r + "-none/sub/x.sh", "Dossier des scripts introuvable : No such file"},
      {r, r + "/none/x.sh", "Script introuvable : No such file"},
      {r, r + "/missing.sh", "Script illisible : No such file"},
  };
  for (const Case& c : cases) {
    auto req = request(id, c.path);
    req.root = c.root;
    EXPECT_EQ(error_of(runtime_, shell::script_run(pool_, runs_, stream_.sink(), std::move(req))), c.error);
  }
  auto unknown = request(id, path);
  unknown.connection_id = "nobody@nowhere:22#9";
  // Passed as a copy, since the same request is used again below.
  EXPECT_EQ(error_of(runtime_, shell::script_run(pool_, runs_, stream_.sink(), unknown)),
            "Connexion inconnue : nobody@nowhere:22#9. Reconnecte-toi.");
  // The connection is still unknown here, yet the arguments are what gets refused: they are
  // checked before the connection is looked up.
  unknown.args = "a; b";
  EXPECT_EQ(error_of(runtime_, shell::script_run(pool_, runs_, stream_.sink(), unknown)),
            "Arguments refusés : ils ne peuvent pas enchaîner une autre commande.");
  // None of the refusals since the first one took a run number.
  EXPECT_EQ(runs_.runs.load(), before + 1);
}

TEST_F(ShellRunsTest, ARunHoldsItsConnectionAgainstTheIdleSweep) {
  const std::string id = login_as("KEY");
  const std::string path = put_script(id, "quiet.sh", "echo ready; while [ ! -e ~/go-quiet ]; do sleep 0.05; done\n");
  exec(id, "rm -f ~/go-quiet");
  const std::string run_id = run(request(id, path));
  ASSERT_TRUE(stream_.wait_for_text(run_id, "ready"));
  EXPECT_EQ(connection(id)->in_use(), 1u);
  // An hour without activity is far over the sweep's limit of one minute, so only the run's hold
  // can keep the connection open.
  connection(id)->set_last_activity_for_test(std::chrono::steady_clock::now() - 1h);
  auto sweep = sync(runtime_, pool_.take_idle(1min));
  EXPECT_TRUE(sweep.closed.empty());
  // The sweep reports the connection as held instead of closing it.
  ASSERT_EQ(sweep.held.size(), 1u);
  exec(id, "touch ~/go-quiet");
  EXPECT_EQ(stream_.wait_done(run_id)["code"], 0);
  // Polled, because the hold may be given back a little after the ending event.
  EXPECT_TRUE(wait_until([&] { return connection(id)->in_use() == 0; }));
}

TEST_F(ShellRunsTest, TailsFollowAFileByName) {
  const std::string id = login_as("DASHSH");
  // A quote, and a leading dash that a command could take for an option.
  for (const std::string name : {"it's.log", "-x.log"}) {
    SCOPED_TRACE(name);
    // The name travels by standard input and "./" goes before it, so neither the shell nor the
    // redirection misreads it.
    const std::string path = exec(id, "cd && seq 1 300 > \"./$(cat)\" && printf %s \"$PWD\"", name) + "/" + name;
    const std::string tail_id = tail(id, path, 200);
    ASSERT_TRUE(stream_.wait_for_text(tail_id, "\n300\n"));
    const std::string first = stream_.text_of(tail_id);
    // The last 200 of 300 lines begin at 300 - 200 + 1 = 101.
    EXPECT_TRUE(first.starts_with("101\n")) << first.substr(0, 20);
    exec(id, "cd && echo appended >> \"./$(cat)\"", name);
    // The new line must follow 300 directly, with nothing lost or repeated between the first lines
    // and the followed ones.
    ASSERT_TRUE(stream_.wait_for_text(tail_id, "300\nappended\n"));
    EXPECT_EQ(shell::tail_close(tails_, tail_id), nullptr);
    ASSERT_TRUE(stream_.wait_closed(tail_id));
    EXPECT_EQ(tails_.size(), 0u);
    EXPECT_EQ(shell::tail_close(tails_, tail_id), nullptr);
    // The file is quiet now: the close, not a write, ends the server's tail.
    const std::string left = "pgrep -u \"$(id -u)\" -f -- \"$(cat)\" >/dev/null && echo yes || echo no";
    // The path is sent by standard input, so it is not in the command line of the shell that does
    // the looking; pgrep never reports itself.
    EXPECT_TRUE(wait_until([&] { return exec(id, left, path) == "no\n"; }));
  }
  // Counts the tails opened, one per name; closing them does not lower it.
  EXPECT_EQ(tails_.tails.load(), 2u);
}

TEST_F(ShellRunsTest, AnIdleCloseEndsTheConnectionsTails) {
  const std::string id = login_as("KEY");
  exec(id, "echo one > ~/quiet.log");
  const std::string path = exec(id, "printf %s ~/quiet.log");
  const std::string tail_id = tail(id, path, 10);
  ASSERT_TRUE(stream_.wait_for_text(tail_id, "one\n"));
  EXPECT_EQ(connection(id)->in_use(), 0u);  // a tail holds no lease
  // A second receiver, kept apart from stream_, so that what this call sends can be told from what
  // the tail sends to its own window.
  Stream every_window;
  shell::close_connection_tails(tails_, every_window.sink(), id);
  // Counted without waiting: the event has to be sent before the call returns.
  EXPECT_EQ(every_window.count("tail:closed", tail_id), 1u);
  ASSERT_TRUE(stream_.wait_closed(tail_id));
  EXPECT_EQ(tails_.size(), 0u);
}

TEST_F(ShellRunsTest, CrontabsRoundTripByteForByte) {
  const std::string id = login_as("DASHSH");
  EXPECT_EQ(sync(runtime_, shell::cron_list(pool_, id)), Json(""));  // none yet
  // These bytes are not valid UTF-8. decode_text turns them into a text that JSON can carry, and
  // encode_text must give the same bytes back.
  const std::string latin1 = "# caf\xe9 \xe0 midi\n0 12 * * * true\n";
  EXPECT_EQ(sync(runtime_, shell::cron_write(pool_, id, text::decode_text(latin1))), nullptr);
  // Both sides are dumped as hex on the server, so this comparison does not lean on the text
  // conversion under test.
  EXPECT_EQ(exec(id, "crontab -l | od -An -tx1"), exec(id, "od -An -tx1", latin1));
  Json listed = sync(runtime_, shell::cron_list(pool_, id));
  EXPECT_EQ(text::encode_text(listed.get<std::string>()), latin1);
  // Written back as listed: the same bytes.
  EXPECT_EQ(sync(runtime_, shell::cron_write(pool_, id, listed.get<std::string>())), nullptr);
  EXPECT_EQ(text::encode_text(sync(runtime_, shell::cron_list(pool_, id)).get<std::string>()), latin1);

  std::string rejected = error_of(runtime_, shell::cron_write(pool_, id, "not a cron line"));
  EXPECT_FALSE(rejected.empty());
  EXPECT_FALSE(rejected.starts_with("Écriture de la crontab refusée")) << rejected;  // cron's own report
  // A refused table must leave the installed one as it was.
  EXPECT_EQ(text::encode_text(sync(runtime_, shell::cron_list(pool_, id)).get<std::string>()), latin1);

  EXPECT_EQ(sync(runtime_, shell::cron_write(pool_, id, "")), nullptr);  // an empty table: one line feed
  EXPECT_EQ(sync(runtime_, shell::cron_list(pool_, id)), Json("\n"));
  // Tells an installed but empty table from none at all: crontab -l fails when the user has no
  // table.
  EXPECT_EQ(exec(id, "crontab -l >/dev/null 2>&1 && echo installed"), "installed\n");
}

TEST_F(ShellRunsTest, AListingCutOffIsAnErrorAndAStalledPollEnds) {
  // The connection runs through a relay that can hold back its traffic or cut it, which gives a
  // stalled and a lost server on demand.
  test::StallRelay relay(sshd_port());
  auto p = params("KEY", relay.port());
  p.key_path = env("VELMAR_SSHD_CLIENT_KEY_ED25519");
  // Known hosts are kept by port as well, so trusting the sshd does not cover the relay's port.
  trust_relay(relay.port());
  const std::string id = connect(std::move(p));
  // Written while the relay still passes traffic, so there is a real table whose listing can be
  // cut.
  EXPECT_EQ(sync(runtime_, shell::cron_write(pool_, id, "0 1 * * * true")), nullptr);
  relay.stall();
  EXPECT_EQ(error_of(runtime_, shell::cron_status(pool_, id, 1s)), "Commande sans réponse après 1 s.");
  // Started without waiting, so that this thread is free to cut the connection while the listing
  // is pending.
  auto listing = asio::co_spawn(runtime_.executor(), shell::cron_list(pool_, id), asio::use_future);
  relay.drop();
  try {
    Json text = listing.get();
    // An empty listing stands for "no crontab", so a cut one must throw rather than pass for a
    // short or empty table.
    ADD_FAILURE() << "a cut listing was taken: " << text.dump();
  } catch (const CommandError& error) {
    EXPECT_FALSE(std::string(error.what()).empty());
  }
}

TEST_F(ShellRunsTest, TheCronProbeRunsForReal) {
  // Looked for locally: the sshd runs on this machine, so both sides see the same processes.
  const bool daemon = std::system("pgrep -x cron >/dev/null 2>&1 || pgrep -x crond >/dev/null 2>&1") == 0;
  for (const char* role : kShells) {
    SCOPED_TRACE(role);
    const std::string id = login_as(role);
    Json status = sync(runtime_, shell::cron_status(pool_, id));
    EXPECT_EQ(status["hasCommand"], true);
    EXPECT_EQ(status["daemon"], daemon);
    EXPECT_EQ(status["hasFlock"], true);
    // The expected value comes from a bash login shell for both accounts, the one with dash
    // included.
    EXPECT_EQ(status["loginPath"], exec(id, "bash -lc 'printf %s \"$PATH\"'"));
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    ASSERT_TRUE(status["clock"].is_number_integer());
    EXPECT_LE(std::abs(status["clock"].get<std::int64_t>() - now), 600);  // same machine; only a hang drifts
    EXPECT_TRUE(status["tzOffsetMinutes"].is_number_integer());
  }
}

TEST_F(ShellRunsTest, TaskLogsAreScannedAndTheirEndsRead) {
  const std::string id = login_as("KEY");
  // The widths fix the line lengths: 19 digits and a line feed make 20 bytes, 9 digits make 10. %g
  // keeps six significant digits, so 100000 is still written in full, while 1000000 would become
  // 1e+06.
  const std::string dir = exec(id, "d=~/\"it's a dir\"/.tornel-logs && mkdir -p \"$d\" && cd \"$d\" && "
                                   "seq -f '%019g' 1 100000 > a.log && seq -f '%09g' 1 100000 > b.log && echo y > c.txt && "
                                   "printf %s \"$d\"");
  std::string scan = sync(runtime_, shell::cron_scan(pool_, id, dir)).get<std::string>();
  EXPECT_NE(scan.find(dir + "/a.log "), std::string::npos) << scan;
  EXPECT_NE(scan.find(dir + "/b.log "), std::string::npos) << scan;
  EXPECT_EQ(scan.find("c.txt"), std::string::npos) << scan;
  // A folder that does not exist gives an empty scan, not an error.
  EXPECT_EQ(sync(runtime_, shell::cron_scan(pool_, id, dir + "/none")), Json(""));

  // 5,000 lines of 20 bytes: their last 60,000 bytes, 3,000 whole lines.
  std::string wide = sync(runtime_, shell::cron_tail(pool_, id, dir + "/a.log", 100'000)).get<std::string>();
  EXPECT_EQ(wide.size(), 60'000u);
  // 60,000 / 20 = 3,000 lines, so the first one is 100,000 - 3,000 + 1 = 97,001.
  EXPECT_TRUE(wide.starts_with("0000000000000097001\n")) << wide.substr(0, 20);
  // 5,000 lines of 10 bytes fit whole.
  std::string narrow = sync(runtime_, shell::cron_tail(pool_, id, dir + "/b.log", 100'000)).get<std::string>();
  EXPECT_EQ(narrow.size(), 50'000u);
  // Here the limit on lines decides, not the one on bytes: 100,000 - 5,000 + 1 = 95,001.
  EXPECT_TRUE(narrow.starts_with("000095001\n")) << narrow.substr(0, 10);
  EXPECT_TRUE(narrow.ends_with("000100000\n"));
  EXPECT_EQ(sync(runtime_, shell::cron_tail(pool_, id, dir + "/b.log", 3)), Json("000099998\n000099999\n000100000\n"));
  EXPECT_EQ(sync(runtime_, shell::cron_tail(pool_, id, dir + "/a.log", 0)), Json(""));
  // A missing log reads as empty, just as asking for zero lines does.
  EXPECT_EQ(sync(runtime_, shell::cron_tail(pool_, id, dir + "/missing.log", 10)), Json(""));
}

}  // namespace
}  // namespace velmar::ssh::testing
