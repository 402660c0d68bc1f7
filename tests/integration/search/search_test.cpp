// Searches on the real sshd: names and contents on a tree of awkward names, the cap, stops, the time-out, a
// server without grep (the walk over SFTP), one very long line, two searches at once, the stop of a command that
// prints nothing (it must end on the server); after every ending the
// registry is empty and the lease is given back.
#include "search/search_runner.hpp"
#include "ssh_test_support.hpp"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>

namespace velmar::search {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using ssh::testing::env;
using ssh::testing::sync;

constexpr auto kPatience = 120s;  // only a guard against a hang; every wait ends on a state

struct Events {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::string, Json>> seen;
  std::function<void(const std::string& event, const Json& payload)> on_event;  // runs on the emitting thread

  SearchEvents sink() {
    return [this](std::string_view event, const Json& payload) {
      if (on_event) on_event(std::string(event), payload);
      std::lock_guard lock(mutex);
      seen.emplace_back(std::string(event), payload);
      changed.notify_all();
    };
  }
  std::optional<std::pair<std::string, Json>> end_of(const std::string& id) {
    for (const auto& [name, payload] : seen) {
      if ((name == "search:done" || name == "search:error") && payload["id"] == id) return std::make_pair(name, payload);
    }
    return std::nullopt;
  }
  // The ending event, once it came.
  std::pair<std::string, Json> wait_end(const std::string& id) {
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, kPatience, [&] { return end_of(id).has_value(); })) << id;
    return end_of(id).value_or(std::make_pair(std::string(), Json()));
  }
  std::vector<Json> hits_of(const std::string& id) {
    std::lock_guard lock(mutex);
    std::vector<Json> hits;
    for (const auto& [name, payload] : seen) {
      if (name != "search:hit" || payload["id"] != id) continue;
      EXPECT_FALSE(payload["hits"].empty());
      for (const auto& hit : payload["hits"]) hits.push_back(hit);
    }
    return hits;
  }
  std::set<std::string> paths_of(const std::string& id) {
    std::set<std::string> paths;
    for (const auto& hit : hits_of(id)) paths.insert(hit["path"].get<std::string>());
    return paths;
  }
};

class SearchTest : public ssh::testing::SshTest {
 protected:
  void TearDown() override {
    std::error_code ignored;
    if (!tree_.empty()) fs::remove_all(tree_, ignored);
    SshTest::TearDown();
  }

  // A tree in the user's home, made on the disk and handed to the user.
  fs::path make_tree(const char* role) {
    const passwd* user = ::getpwnam(env((std::string("VELMAR_SSH_") + role + "_USER").c_str()).c_str());
    if (user == nullptr) ADD_FAILURE() << "no user for " << role;
    uid_ = user->pw_uid;
    gid_ = user->pw_gid;
    // ctest runs each test in its own process, several at once: the pid keeps their trees apart.
    tree_ = fs::path(user->pw_dir) /
            ("search-tree-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    make_dir(tree_);
    return tree_;
  }
  void own(const fs::path& path) { ASSERT_EQ(::lchown(path.c_str(), uid_, gid_), 0) << path; }
  void make_dir(const fs::path& path) {
    fs::create_directories(path);
    own(path);
  }
  void make_file(const fs::path& path, std::string_view contents) {
    std::ofstream(path, std::ios::binary).write(contents.data(), static_cast<std::streamsize>(contents.size()));
    own(path);
  }
  void make_socket(const fs::path& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);
    own(path);
  }

  SearchRequest request(const std::string& connection_id, const std::string& root, std::string pattern,
                        bool content, std::optional<std::string> plain = std::nullopt) {
    return SearchRequest{connection_id, root, std::move(pattern), content, false, std::move(plain)};
  }
  std::string start(SearchRequest r, SearchLimits limits = {}) {
    FtpListerOpener no_ftp = [](const std::string&) -> asio::awaitable<FolderLister> { co_return FolderLister(); };
    return sync(runtime_, search_start(pool_, registry_, events_.sink(), no_ftp, std::move(r), limits))
        .get<std::string>();
  }
  // Once ended: the registry is empty and the connection no longer held.
  void expect_released(const std::string& connection_id) {
    EXPECT_EQ(registry_.size(), 0u);
    auto connection = this->connection(connection_id);
    // The lease goes right after the last event; wait for that state, not for a time.
    for (int i = 0; i < 12000 && connection->in_use() != 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(connection->in_use(), 0u);
  }

  SearchRegistry registry_;
  Events events_;
  fs::path tree_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  static inline int counter_ = 0;
};

TEST_F(SearchTest, NamesAndContentsOnAwkwardNames) {
  trust_server();
  const std::string id = login_as("KEY");
  const fs::path tree = make_tree("KEY");
  const std::vector<std::string> names = {"it's", "say \"hi\"", "$HOME", "two words", "-dash", "a:b", "caf\xe9"};
  for (const auto& name : names) make_file(tree / ("needle " + name), "a needle here\n");
  make_dir(tree / "vendor");
  make_file(tree / "vendor/needle", "needle\n");
  make_dir(tree / ".git");
  make_file(tree / ".git/needle", "needle\n");
  std::string deep = tree;
  for (int level = 0; level < 17; ++level) {
    deep += "/d";
    make_dir(deep);
  }
  make_file(deep + "/needle-deep", "needle\n");

  const std::string names_search = start(request(id, tree, "needle", false));
  auto end = events_.wait_end(names_search);
  EXPECT_EQ(end.first, "search:done");
  EXPECT_EQ(end.second["reason"], "complete");
  std::set<std::string> expected;
  for (const auto& name : names) expected.insert(tree.string() + "/needle " + name);
  expected.erase(tree.string() + "/needle caf\xe9");
  expected.insert(tree.string() + "/needle caf\xee\x83\xa9");  // the listings' form of a non-UTF-8 name
  expected.insert(deep + "/needle-deep");
  EXPECT_EQ(events_.paths_of(names_search), expected);
  EXPECT_EQ(end.second["total"], expected.size());
  expect_released(id);

  const std::string content_search = start(request(id, tree, "NEEDLE h", true));
  end = events_.wait_end(content_search);
  EXPECT_EQ(end.second["reason"], "complete");
  auto hits = events_.hits_of(content_search);
  ASSERT_EQ(hits.size(), names.size() - 1);
  for (const auto& hit : hits) {
    // A path with a colon is cut at it: "a:b" reads as path "…/needle a", line "b": dropped; every other is whole.
    EXPECT_EQ(hit["line"], 1);
    EXPECT_EQ(hit["text"], "a needle here");
    EXPECT_EQ(hit["isDir"], false);
  }
  expect_released(id);
}

TEST_F(SearchTest, ExactlyAThousandEndsCapAndStopEndsCancelled) {
  trust_server();
  const std::string id = login_as("KEY");
  const fs::path tree = make_tree("KEY");
  std::string lines;
  for (int i = 0; i < 1500; ++i) lines += "needle " + std::to_string(i) + "\n";
  make_file(tree / "many.txt", lines);
  const std::string capped = start(request(id, tree, "needle", true));
  auto end = events_.wait_end(capped);
  EXPECT_EQ(end.second["reason"], "cap");
  EXPECT_EQ(end.second["total"], 1000);
  EXPECT_EQ(events_.hits_of(capped).size(), 1000u);
  expect_released(id);

  // Long lines: the channel's window holds the server back, so a stop at the first hit lands mid-run.
  std::string long_lines;
  for (int i = 0; i < 1500; ++i) long_lines += "needle " + std::string(20000, 'x') + "\n";
  make_dir(tree / "long");
  make_file(tree / "long/long.txt", long_lines);
  std::string stopped;
  std::mutex stopped_mutex;
  events_.on_event = [&](const std::string& event, const Json& payload) {
    std::lock_guard lock(stopped_mutex);
    if (event == "search:hit" && payload["id"] == stopped) search_stop(registry_, stopped);
  };
  {
    std::lock_guard lock(stopped_mutex);
    stopped = start(request(id, (tree / "long").string(), "needle", true));
  }
  end = events_.wait_end(stopped);
  EXPECT_EQ(end.first, "search:done");
  EXPECT_EQ(end.second["reason"], "cancelled");
  const auto sent = events_.hits_of(stopped).size();
  EXPECT_EQ(end.second["total"], sent);
  EXPECT_GT(sent, 0u);
  EXPECT_LT(sent, 1000u);
  for (const auto& hit : events_.hits_of(stopped)) EXPECT_EQ(hit["text"].get<std::string>().size(), 400u);
  // A second stop, and one of an unknown id, change nothing.
  EXPECT_EQ(search_stop(registry_, stopped), Json(nullptr));
  EXPECT_EQ(search_stop(registry_, "search-0"), Json(nullptr));
  expect_released(id);
}

TEST_F(SearchTest, TimeOutAndTwoSearchesAtOnce) {
  trust_server();
  const std::string id = login_as("KEY");
  const fs::path tree = make_tree("KEY");
  make_file(tree / "one.txt", "needle one\n");
  make_file(tree / "needle-two", "two\n");
  const std::string late = start(request(id, tree, "needle", true), SearchLimits{0s});
  auto end = events_.wait_end(late);
  EXPECT_EQ(end.second["reason"], "timeout");
  EXPECT_EQ(end.second["total"], 0);
  expect_released(id);

  const std::string contents = start(request(id, tree, "needle", true));
  const std::string names = start(request(id, tree, "needle", false));
  EXPECT_NE(contents, names);
  EXPECT_EQ(events_.wait_end(contents).second["reason"], "complete");
  EXPECT_EQ(events_.wait_end(names).second["reason"], "complete");
  EXPECT_EQ(events_.paths_of(contents), (std::set<std::string>{tree.string() + "/one.txt"}));
  EXPECT_EQ(events_.paths_of(names), (std::set<std::string>{tree.string() + "/needle-two"}));
  expect_released(id);
}

// grep opens a FIFO named as its root and waits there for a writer that never comes: a search that prints nothing.
// Its stop ends the command on the server, gives the registry entry back at once and the lease soon after.
TEST_F(SearchTest, AStopEndsAQuietCommandOnTheServer) {
  trust_server();
  const std::string id = login_as("KEY");
  const fs::path tree = make_tree("KEY");
  const fs::path fifo = tree / "quiet.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  own(fifo);
  const std::string user = env("VELMAR_SSH_KEY_USER");
  // From root: the user's processes whose command line names this test's FIFO.
  const std::string look = "pgrep -u " + user + " -f -- '" + fifo.string() + "' >/dev/null";
  auto on_server = [&] { return std::system(look.c_str()) == 0; };
  // Until `wanted` is what is on the server; only a guard against a hang limits it.
  auto wait_on_server = [&](bool wanted) {
    for (auto limit = std::chrono::steady_clock::now() + kPatience;
         on_server() != wanted && std::chrono::steady_clock::now() < limit;) {
      std::this_thread::sleep_for(10ms);
    }
    return on_server() == wanted;
  };
  const std::string search = start(request(id, fifo.string(), "needle", true), SearchLimits{30min});
  ASSERT_TRUE(wait_on_server(true));

  EXPECT_EQ(search_stop(registry_, search), Json(nullptr));
  EXPECT_EQ(registry_.size(), 0u);
  auto end = events_.wait_end(search);
  EXPECT_EQ(end.first, "search:done");
  EXPECT_EQ(end.second["reason"], "cancelled");
  EXPECT_EQ(end.second["total"], 0);
  EXPECT_TRUE(wait_on_server(false)) << "the search's command still runs on the server";
  expect_released(id);
}

// One 200 MiB line: one hit with its first 400 characters, read through a bounded buffer.
TEST_F(SearchTest, OneVeryLongLine) {
  trust_server();
  const std::string id = login_as("KEY");
  const fs::path tree = make_tree("KEY");
  {
    std::ofstream out(tree / "bundle.min.js", std::ios::binary);
    out << "needle";
    const std::string chunk(1024 * 1024, 'y');
    for (int i = 0; i < 200; ++i) out << chunk;
    out << "\n";
  }
  own(tree / "bundle.min.js");
  make_file(tree / "after.txt", "needle after\n");
  // Reading 200 MiB is not what is measured: a busy machine must not turn it into a time-out.
  const std::string search = start(request(id, tree, "needle", true), SearchLimits{std::chrono::hours(1)});
  auto end = events_.wait_end(search);
  EXPECT_EQ(end.second["reason"], "complete");
  auto hits = events_.hits_of(search);
  ASSERT_EQ(hits.size(), 2u);
  std::map<std::string, std::string> texts;
  for (const auto& hit : hits) texts[hit["path"]] = hit["text"];
  EXPECT_EQ(texts[tree.string() + "/bundle.min.js"], "needle" + std::string(394, 'y'));
  EXPECT_EQ(texts[tree.string() + "/after.txt"], "needle after");
  expect_released(id);
}

// A server without grep: the refusals, and the walk over SFTP for a name typed as plain text.
TEST_F(SearchTest, ServerWithoutGrep) {
  trust_server();
  const std::string id = login_as("BARE");
  const fs::path tree = make_tree("BARE");
  make_dir(tree / "Needles");
  make_file(tree / "Needles/a-needle.txt", "x");
  make_dir(tree / "vendor");
  make_file(tree / "vendor/needle", "x");
  make_socket(tree / "needle.sock");

  struct Case {
    bool content;
    std::optional<std::string> plain;
    std::string message;
  };
  const std::vector<Case> refusals = {
      {true, "needle", "grep est absent du serveur : recherche de contenu impossible."},
      {false, std::nullopt,
       "find/grep sont absents du serveur ; la recherche par expression régulière demande l'un des deux."},
  };
  for (const auto& c : refusals) {
    const std::string search = start(request(id, tree, "needle", c.content, c.plain));
    auto end = events_.wait_end(search);
    EXPECT_EQ(end.first, "search:error");
    EXPECT_EQ(end.second["message"], c.message);
    expect_released(id);
  }

  const std::string walk = start(request(id, tree, "needle", false, "needle"));
  auto end = events_.wait_end(walk);
  EXPECT_EQ(end.first, "search:done");
  EXPECT_EQ(end.second["reason"], "complete");
  std::map<std::string, bool> found;
  for (const auto& hit : events_.hits_of(walk)) found[hit["path"]] = hit["isDir"];
  // A matching folder is reported and entered; a socket is no folder; vendor is left out.
  EXPECT_EQ(found, (std::map<std::string, bool>{{tree.string() + "/Needles", true},
                                                {tree.string() + "/Needles/a-needle.txt", false},
                                                {tree.string() + "/needle.sock", false}}));
  EXPECT_EQ(end.second["total"], 3);
  expect_released(id);
}

}  // namespace
}  // namespace velmar::search
