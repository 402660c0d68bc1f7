// External edit sessions on the real sshd: the private copy, saves that settle into one upload, renames onto the
// copy, empty saves, failures reported as events, refusals that give the lease back, stops and overflows.
#include "edit/edit_sessions.hpp"
#include "ssh/command_runner.hpp"
#include "ssh/shell_quote.hpp"
#include "ssh_test_support.hpp"

#include <sys/stat.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmar::ssh::testing {
namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 120s;  // only a guard against a hang; every wait ends on a state

struct Events {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::string, Json>> seen;

  void add(std::string_view name, const Json& payload) {
    std::lock_guard lock(mutex);
    seen.emplace_back(std::string(name), payload);
    changed.notify_all();
  }
  // The messages of one session's events, "synced:…" or "error:…", once `done` holds of them.
  std::vector<std::string> wait_for(const std::string& id, const std::function<bool(const std::vector<std::string>&)>& done) {
    std::unique_lock lock(mutex);
    std::vector<std::string> messages;
    changed.wait_for(lock, kPatience, [&] {
      messages.clear();
      for (const auto& [name, payload] : seen) {
        if (payload["id"] != id) continue;
        messages.push_back((name == "edit:synced" ? "synced:" : "error:") + payload["message"].get<std::string>());
      }
      return done(messages);
    });
    return messages;
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return seen.size();
  }
};

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class EditSessionsTest : public SshTest {
 protected:
  void SetUp() override {
    SshTest::SetUp();
    if (IsSkipped()) return;
    trust_server();
    id_ = login_as("KEY");
    dir_ = exec("d=~/edit-test-" + std::to_string(::getpid()) + " && rm -rf \"$d\" && mkdir -p \"$d\" && printf %s \"$d\"");
  }
  void TearDown() override {
    if (!id_.empty()) {
      for (auto& [id, session] : registry_.take_all()) session.reset();
      wait_in_use(0);  // every sync task has ended before the fixture goes
      exec("rm -rf " + single_quoted(dir_));
    }
    SshTest::TearDown();
  }

  std::string exec(const std::string& command, std::string input = {}) {
    return sync(runtime_, ssh_exec(*connection(id_), command, runtime::SecretText::copy_of(input))).output;
  }
  std::string remote(const std::string& name, const std::string& content) {
    exec("cat > " + single_quoted(dir_ + "/" + name), content);
    return dir_ + "/" + name;
  }
  std::string remote_content(const std::string& path) { return exec("cat " + single_quoted(path)); }

  edit::EditEnvironment environment() {
    edit::EditEnvironment e;
    e.pool = &pool_;
    e.registry = &registry_;
    e.blocking = &runtime_.blocking_pool();
    e.emit_all = [this](std::string_view name, const Json& payload) { events_.add(name, payload); };
    e.open_editor = [this](std::string path, std::string app) -> asio::awaitable<std::string> {
      std::lock_guard lock(editor_mutex_);
      opened_.emplace_back(path, app);
      co_return editor_failure_;
    };
    e.cache_dir = [this] { return std::optional<fs::path>(home_ / "cache"); };
    e.settle = settle_;
    return e;
  }
  Json open(const std::string& path, std::optional<std::string> opener = std::nullopt) {
    return sync(runtime_, edit::edit_open(environment(), id_, path, std::move(opener)));
  }
  void stop(const std::string& edit_id) { EXPECT_EQ(sync(runtime_, edit::edit_stop(environment(), edit_id)), nullptr); }
  bool wait_in_use(std::uint64_t count) {
    auto held = connection(id_);
    for (auto until = std::chrono::steady_clock::now() + kPatience; held->in_use() != count;) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  std::string id_;
  std::string dir_;
  edit::EditRegistry registry_;
  Events events_;
  std::mutex editor_mutex_;
  std::vector<std::pair<std::string, std::string>> opened_;
  std::string editor_failure_;
  std::chrono::steady_clock::duration settle_ = 400ms;
};

TEST_F(EditSessionsTest, TheCopyIsPrivateAndABurstOfSavesIsOneUpload) {
  settle_ = 2s;  // the three saves below land inside it even on a busy machine
  const std::string path = remote("notes.txt", "original\n");
  Json opened = open(path, "  gedit  ");
  EXPECT_EQ(opened["id"], "edit-0");
  const fs::path local = opened["localPath"].get<std::string>();
  EXPECT_EQ(local, home_ / "cache" / "edits" / "edit-0" / "notes.txt");
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], std::make_pair(local.string(), std::string("gedit")));
  std::ifstream in(local, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "original\n");
  struct stat info {};
  ASSERT_EQ(::stat(local.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  for (const fs::path& folder : {local.parent_path(), local.parent_path().parent_path()}) {
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
  }
  EXPECT_EQ(connection(id_)->in_use(), 1u);
  EXPECT_EQ(events_.count(), 0u);  // opening uploads nothing

  for (const char* content : {"a", "ab", "abc"}) write_file(local, content);
  auto messages = events_.wait_for("edit-0", [](const auto& m) { return !m.empty(); });
  EXPECT_EQ(messages, std::vector<std::string>{"synced:3"});
  EXPECT_EQ(remote_content(path), "abc");

  write_file(local, "");  // an empty save truncates
  messages = events_.wait_for("edit-0", [](const auto& m) { return m.size() >= 2; });
  EXPECT_EQ(messages, (std::vector<std::string>{"synced:3", "synced:0"}));
  EXPECT_EQ(remote_content(path), "");
}

TEST_F(EditSessionsTest, ARenameOntoTheCopyWakesAndFailuresComeAsEvents) {
  settle_ = 50ms;
  const std::string path = remote("app.conf", "x=1\n");
  const fs::path local = open(path)["localPath"].get<std::string>();
  EXPECT_EQ(opened_.at(0).second, "");  // no opener: the desktop's choice

  // An editor that writes a temporary file and renames it onto the copy.
  write_file(local.parent_path() / ".app.conf.tmp", "x=2\n");
  fs::rename(local.parent_path() / ".app.conf.tmp", local);
  auto messages = events_.wait_for("edit-0", [](const auto& m) { return !m.empty(); });
  EXPECT_EQ(messages, std::vector<std::string>{"synced:4"});
  EXPECT_EQ(remote_content(path), "x=2\n");

  // A FIFO renamed onto the copy is refused at once, not waited on, and the server's file stays.
  const fs::path fifo = local.parent_path() / ".app.conf.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::rename(fifo, local);
  messages = events_.wait_for("edit-0", [](const auto& m) { return m.size() >= 2; });
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], "error:Relecture du fichier local impossible : ce n'est pas un fichier ordinaire");
  EXPECT_EQ(remote_content(path), "x=2\n");

  exec("rm -rf " + single_quoted(dir_));  // the server's folder is gone: not re-created
  write_file(local.parent_path() / ".app.conf.tmp", "x=3\n");
  fs::rename(local.parent_path() / ".app.conf.tmp", local);
  messages = events_.wait_for("edit-0", [](const auto& m) { return m.size() >= 3; });
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_TRUE(messages[2].starts_with("error:VELMAR_ERR:mkdir\x1f" + path + " : ")) << messages[2];
  EXPECT_EQ(exec("test -e " + single_quoted(dir_) + " || echo gone"), "gone\n");
}

TEST_F(EditSessionsTest, RefusalsGiveTheLeaseBack) {
  EXPECT_EQ(error_of(runtime_, edit::edit_open(environment(), "nobody@nowhere:22#9", dir_ + "/x", std::nullopt)),
            "Connexion inconnue : nobody@nowhere:22#9. Reconnecte-toi.");
  // The server's words once, and the apostrophe every other refusal uses.
  EXPECT_EQ(error_of(runtime_, edit::edit_open(environment(), id_, dir_ + "/missing", std::nullopt)),
            "Ouverture de " + dir_ + "/missing impossible : No such file");
  EXPECT_EQ(error_of(runtime_, edit::edit_open(environment(), id_, "/dev/zero", std::nullopt)),
            "Ouverture de /dev/zero impossible : ce n'est pas un fichier ordinaire (périphérique en mode caractère)");
  // A FIFO is refused before its open, which would hold the connection's SFTP session for ever.
  exec("mkfifo " + single_quoted(dir_ + "/pipe"));
  EXPECT_EQ(error_of(runtime_, edit::edit_open(environment(), id_, dir_ + "/pipe", std::nullopt)),
            "Ouverture de " + dir_ + "/pipe impossible : ce n'est pas un fichier ordinaire (tube nommé)");
  EXPECT_EQ(connection(id_)->in_use(), 0u);
  EXPECT_TRUE(opened_.empty());

  editor_failure_ = "no such program";
  const std::string path = remote("a.txt", "a");
  EXPECT_EQ(error_of(runtime_, edit::edit_open(environment(), id_, path, "nope")),
            "Ouverture dans l'éditeur impossible : no such program");
  EXPECT_EQ(registry_.size(), 0u);
  EXPECT_TRUE(wait_in_use(0));  // the started task ends by itself

  editor_failure_.clear();
  EXPECT_EQ(open(path)["id"], "edit-1");  // the failed session used its number
}

TEST_F(EditSessionsTest, StopsAndOverflows) {
  settle_ = 50ms;
  const std::string path = remote("same.txt", "s");
  Json first = open(path);
  Json second = open(path);
  EXPECT_EQ(first["id"], "edit-0");
  EXPECT_EQ(second["id"], "edit-1");
  EXPECT_NE(first["localPath"], second["localPath"]);
  EXPECT_EQ(connection(id_)->in_use(), 2u);

  // Whatever the kernel dropped may have been a save: every session writes back.
  registry_.watcher(runtime_.executor())->deliver_overflow();
  EXPECT_EQ(events_.wait_for("edit-0", [](const auto& m) { return !m.empty(); }), std::vector<std::string>{"synced:1"});
  EXPECT_EQ(events_.wait_for("edit-1", [](const auto& m) { return !m.empty(); }), std::vector<std::string>{"synced:1"});

  const fs::path folder = fs::path(first["localPath"].get<std::string>()).parent_path();
  stop("edit-0");
  EXPECT_FALSE(fs::exists(folder));
  stop("edit-0");  // twice: nothing
  stop("edit-99");
  EXPECT_TRUE(wait_in_use(1));
  stop("edit-1");
  EXPECT_TRUE(wait_in_use(0));
}

TEST_F(EditSessionsTest, ASessionStoppedWhileSettlingEndsAfterOneAttempt) {
  settle_ = 1s;
  const std::string path = remote("late.txt", "l");
  const fs::path local = open(path)["localPath"].get<std::string>();
  write_file(local, "changed");
  stop("edit-0");
  EXPECT_TRUE(wait_in_use(0));
  // The save may or may not have been seen before the watch went; if it was, its cycle still ran, on a copy
  // that is gone by then.
  auto messages = events_.wait_for("edit-0", [](const auto&) { return true; });
  ASSERT_LE(messages.size(), 1u);
  if (!messages.empty()) {
    EXPECT_TRUE(messages[0].starts_with("error:Relecture du fichier local impossible : ")) << messages[0];
  }
  EXPECT_EQ(remote_content(path), "l");
}

}  // namespace
}  // namespace velmar::ssh::testing
