// The walk of an FTP search on the real vsftpd: names without case, a refused folder, the control lock free
// between two folders, and the refusals that need no connection.
#include "app/search_ftp_lister.hpp"
#include "../ftp/ftp_test_support.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

namespace velmar::ftp::testing {
namespace {

using namespace std::chrono_literals;

// Runs name searches over FTP and checks the events they send. A launch returns the search's id;
// the sink handed to it appends events to seen_ under mutex_ and signals changed_, on which a test
// blocks until that id's ending arrives. Hits and endings are then read back from the same vector,
// filtered by id. The derived fixture points the same walk at a fake server whose listings fail on
// purpose. Refused launches are checked apart: there the error comes from the launch itself, not
// from an event.
class FtpSearch : public FtpTest {
 protected:
  std::string start(search::SearchRequest request) {
    return sync(runtime_, search::search_start(ssh_pool_, registry_, sink(), app::ftp_lister_opener(pool_),
                                               std::move(request)))
        .get<std::string>();
  }
  std::string start_error(search::SearchRequest request) {
    return error_of(runtime_, search::search_start(ssh_pool_, registry_, sink(), app::ftp_lister_opener(pool_),
                                                   std::move(request)));
  }
  search::SearchEvents sink() {
    return [this](std::string_view event, const Json& payload) {
      // The hook runs before mutex_ is taken, so it may block or read the recorded events without
      // a deadlock. The hit it reacts to is not in seen_ yet.
      if (on_hit && event == "search:hit") on_hit();
      std::lock_guard lock(mutex_);
      seen_.emplace_back(std::string(event), payload);
      changed_.notify_all();
    };
  }
  // The search's last event, "search:done" or "search:error", with its payload.
  std::pair<std::string, Json> wait_end(const std::string& id) {
    std::unique_lock lock(mutex_);
    // The pointer leads into seen_, which the sink may reallocate: it holds only while the lock is
    // held, so the pair is copied out before returning.
    auto ending = [&]() -> const std::pair<std::string, Json>* {
      for (const auto& event : seen_) {
        if (event.first != "search:hit" && event.second["id"] == id) return &event;
      }
      return nullptr;
    };
    // A time-out fails the test but does not stop it; the empty pair returned then makes the
    // caller's comparisons fail too.
    EXPECT_TRUE(changed_.wait_for(lock, 120s, [&] { return ending() != nullptr; }));
    const auto* end = ending();
    return end ? *end : std::pair<std::string, Json>{};
  }
  Json wait_done(const std::string& id) {
    auto [name, payload] = wait_end(id);
    // A search that ended in an error gives a JSON null, so a later check of "reason" fails on its
    // value.
    return name == "search:done" ? payload : nullptr;
  }
  // How many events ended the search: exactly one is sent.
  std::size_t endings(const std::string& id) {
    std::lock_guard lock(mutex_);
    return std::count_if(seen_.begin(), seen_.end(),
                         [&](const auto& event) { return event.first != "search:hit" && event.second["id"] == id; });
  }
  // Maps a path to its isDir flag. A path sent twice folds into one entry, which is why tests also
  // compare the payload's total.
  std::map<std::string, bool> hits(const std::string& id) {
    std::lock_guard lock(mutex_);
    std::map<std::string, bool> out;
    for (const auto& [name, payload] : seen_) {
      if (name != "search:hit" || payload["id"] != id) continue;
      for (const auto& hit : payload["hits"]) out[hit["path"]] = hit["isDir"];
    }
    return out;
  }

  // Set it before the search starts: the sink reads it without a lock.
  std::function<void()> on_hit;
  // search_start wants an SSH pool as well; this one stays empty, as the searches here go through
  // the FTP opener.
  ssh::ConnectionPool ssh_pool_;
  search::SearchRegistry registry_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, Json>> seen_;
};

TEST_F(FtpSearch, ReadmeWithoutCaseAndARefusedFolder) {
  const std::string id = connect(params(plain_port(), false));
  make_file(folder_ + "/README.md");
  make_dir(folder_ + "/docs");
  make_file(folder_ + "/docs/Readme.txt");
  make_dir(folder_ + "/readme-folder");
  make_dir(folder_ + "/vendor");
  make_file(folder_ + "/vendor/readme");
  make_dir(folder_ + "/closed");
  make_file(folder_ + "/closed/readme");
  ::chmod(disk(folder_ + "/closed").c_str(), 0);

  // Between two folders the connection serves another command: the lock is held per listing only.
  std::optional<std::string> listed_between;
  on_hit = [&] {
    // Only the first batch of hits lists. The walk waits in this hook meanwhile, so a lock kept
    // for the whole walk would leave both sides waiting for each other.
    if (!listed_between) listed_between = error_of(runtime_, ftp_list_dir(pool_, id, folder_));
  };
  const std::string search = start({id, folder_, "readme", false, false, "readme"});
  // Waited for before the mode is put back, so the folder stays shut during the whole walk.
  Json done = wait_done(search);
  ::chmod(disk(folder_ + "/closed").c_str(), 0755);
  EXPECT_EQ(done["reason"], "complete");
  // Of five matching names, vendor/readme and closed/readme are missing: the first folder is left
  // out, the second cannot be listed.
  EXPECT_EQ(hits(search), (std::map<std::string, bool>{{folder_ + "/README.md", false},
                                                       {folder_ + "/docs/Readme.txt", false},
                                                       {folder_ + "/readme-folder", true}}));
  EXPECT_EQ(done["total"], 3);
  // An empty string means the listing worked; no value at all would mean that the hook never ran.
  EXPECT_EQ(listed_between, std::optional<std::string>(""));
  EXPECT_EQ(registry_.size(), 0u);
}

// The fake server's listing faults (tests/servers/fake_ftpd.py, user listfaults): a folder named "refused" answers
// LIST with 550, one named "cut" drops the control connection.
class FtpSearchFaults : public FtpSearch {
 protected:
  void SetUp() override {
    FtpSearch::SetUp();
    // A skip in the base only leaves the base's SetUp, so it has to be asked for here.
    if (IsSkipped()) return;
    if (env("VELMAR_FAKE_FTP_PORT").empty()) GTEST_SKIP() << "no fake FTP server: python3-pyftpdlib is missing";
    // The leading slash goes because joining an absolute path replaces the left side: "/srv" /
    // "/t" is "/t", "/srv" / "t" is "/srv/t".
    fake_root_ = fs::path(env("VELMAR_FAKE_FTP_ROOT")) / folder_.substr(1);
    fs::create_directories(fake_root_);
  }
  // Also runs after a skip, when fake_root_ may still be empty; the error_code overload keeps the
  // removal from throwing.
  void TearDown() override {
    FtpSearch::TearDown();
    std::error_code ignored;
    fs::remove_all(fake_root_, ignored);
  }
  // A file on the fake, below the test's folder, its folders made on the way.
  void fake_file(const std::string& relative) {
    fs::create_directories((fake_root_ / relative).parent_path());
    // The temporary stream closes at the end of the statement, so the byte is on the disk before a
    // search starts.
    std::ofstream(fake_root_ / relative) << "x";
  }
  std::string connect_fake() {
    FtpConnectParams p = params(env_port("VELMAR_FAKE_FTP_PORT"), false);
    p.user = "listfaults";
    p.password = runtime::SecretText::copy_of("pw");
    return connect(std::move(p));
  }

  fs::path fake_root_;
};

TEST_F(FtpSearchFaults, ARefusedListingSkipsItsFolderAndTheWalkGoesOn) {
  // All four file names match, so entering either refused folder would push the total above 2.
  fake_file("README.md");
  fake_file("refused/readme-never-listed");
  fake_file("docs/Readme.txt");
  fake_file("docs/refused/readme-never-listed");
  const std::string id = connect_fake();
  const std::string search = start({id, folder_, "readme", false, false, "readme"});
  // Skipped without a word: the walk ends complete with the siblings' hits.
  auto [ending, payload] = wait_end(search);
  EXPECT_EQ(ending, "search:done") << payload.dump();
  EXPECT_EQ(payload["reason"], "complete");
  EXPECT_EQ(payload["total"], 2);
  EXPECT_EQ(hits(search), (std::map<std::string, bool>{{folder_ + "/README.md", false},
                                                       {folder_ + "/docs/Readme.txt", false}}));
  EXPECT_EQ(endings(search), 1u);
  EXPECT_EQ(registry_.size(), 0u);
  // The refusal left the connection as it was.
  EXPECT_EQ(sync(runtime_, ftp_list_dir(pool_, id, folder_ + "/docs")).size(), 2u);
}

TEST_F(FtpSearchFaults, AControlConnectionDroppedMidWalkEndsTheSearchWithItsError) {
  fake_file("readme.txt");
  fake_file("cut/readme-never-listed");
  const std::string id = connect_fake();
  const std::string search = start({id, folder_, "readme", false, false, "readme"});
  auto [ending, payload] = wait_end(search);
  EXPECT_EQ(ending, "search:error") << payload.dump();
  // The whole payload is compared: an error carries no reason and no total.
  EXPECT_EQ(payload, (Json{{"id", search}, {"message", "La connexion a été perdue pendant la recherche."}}));
  // The folders listed before the drop still gave their hits.
  EXPECT_EQ(hits(search), (std::map<std::string, bool>{{folder_ + "/readme.txt", false}}));
  EXPECT_EQ(endings(search), 1u);
  EXPECT_EQ(registry_.size(), 0u);
}

TEST_F(FtpSearch, RefusalsComeBeforeAnyLookup) {
  struct Case {
    bool content;
    std::optional<std::string> plain;
    std::string error;
  };
  const std::vector<Case> cases = {
      {true, "x", "La recherche de contenu demande une session SSH (SFTP)."},
      {false, std::nullopt, "La recherche par expression régulière demande une session SSH (SFTP)."},
      {false, "x", "Connexion inconnue : ftp://nobody@nowhere:21. Reconnecte-toi."},
  };
  for (const auto& c : cases) {
    // The connection is unknown in all three cases, yet the first two report their own refusal:
    // content and pattern are checked before the connection is looked up.
    EXPECT_EQ(start_error({"ftp://nobody@nowhere:21", "/", "x", c.content, false, c.plain}), c.error);
  }
  EXPECT_EQ(registry_.size(), 0u);
}

}  // namespace
}  // namespace velmar::ftp::testing
