// Installing releases from the HTTPS fixture into a throw-away install folder.
#include "platform/updater/updater.hpp"

#include "https_fixture_support.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>

namespace velmar::platform {
namespace {

using test::HttpsFolder;

// Differs from what release_bytes makes, so a kept program can be told from a replaced one.
constexpr std::string_view kOldProgram = "#!/bin/sh\necho ancienne version\n";

// Every file of a folder with its bytes and mode: what must not change when an installation fails.
std::map<std::string, std::pair<std::string, mode_t>> folder_state(const std::filesystem::path& folder) {
  // Keyed by file name in an ordered map, so two snapshots compare equal whatever order the
  // directory is listed in. An extra, missing or changed file makes them differ.
  std::map<std::string, std::pair<std::string, mode_t>> state;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // lstat describes a symbolic link itself, not its target, so a program swapped for a link
    // would show in the mode.
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    state[entry.path().filename().string()] = {test::read_whole_file(entry.path()), info.st_mode};
  }
  return state;
}

// Builds a reproducible payload of exactly `size` bytes, or the bare 39-byte script when `size` is
// smaller. The padding letter follows from the current length: the first is 'a' + 39 % 26, that is
// 'n'. The script exits before the padding, so a shell would not run it.
std::string release_bytes(std::size_t size) {
  std::string bytes = "#!/bin/sh\necho nouvelle version\nexit 0\n";
  while (bytes.size() < size) bytes += static_cast<char>('a' + bytes.size() % 26);
  return bytes;
}

// Each test gets its own server folder, signing key and install folder. A test publishes a release
// and its feed, may then spoil one part, and runs the updater with `settings_`, which points at
// all three.
class UpdaterTest : public ::testing::Test {
 public:  // the case tables below change the fixture
  void SetUp() override {
    if (!test::https_fixture_up()) GTEST_SKIP() << "no HTTPS fixture (run inside tests/servers/https.sh)";
    if (!test::minisign_available()) GTEST_SKIP() << "minisign is not installed";
    server_.emplace();
    signer_.emplace();
    char pattern[] = "/tmp/velmar-install-XXXXXX";
    install_ = ::mkdtemp(pattern);
    ::chmod(install_.c_str(), 0755);
    executable_ = install_ / "velmar";
    // The mode set after this write, 0751, differs from the folder's 0755, so the success test can
    // tell a preserved mode from a common default.
    test::write_whole_file(executable_, kOldProgram);
    ::chmod(executable_.c_str(), 0751);
    settings_.endpoint = server_->url("latest.json");
    settings_.public_key = signer_->public_key();
    settings_.current_version = "1.4.0";
    settings_.executable = executable_;
  }
  void TearDown() override {
    std::error_code ignored;
    // TearDown also runs after SetUp has skipped, when no install folder was made and the path is
    // still empty.
    if (!install_.empty()) std::filesystem::remove_all(install_, ignored);
  }

  // Serves `bytes` as "velmar-99" and a feed naming `version`, signed with `signed_version` in its trusted comment.
  void publish(const std::string& bytes, const std::string& version = "99.0.0",
               std::optional<std::string> signed_version = std::nullopt) {
    server_->serve("velmar-99", bytes);
    // The file to sign lies beside the install folder, not inside it, so it cannot turn up in
    // folder_state. It is removed as soon as the signature exists.
    auto signed_file = install_.parent_path() / (install_.filename().string() + ".signed");
    test::write_whole_file(signed_file, bytes);
    std::string signature =
        signer_->sign(signed_file, "timestamp:1765000000 version:" + signed_version.value_or(version) + " file:velmar");
    std::filesystem::remove(signed_file);
    publish_feed(version, server_->url("velmar-99"), signature);
  }
  // Separate from publish so that a test can announce an address or signature that publish would
  // not produce. The arguments go into the JSON text unescaped, so they must hold no quotes,
  // backslashes or line breaks.
  void publish_feed(const std::string& version, const std::string& url, const std::string& signature) {
    server_->serve("latest.json", fmt::format(R"({{"version":"{}","notes":"Corrections.","pub_date":"2026-12-01",)"
                                              R"("platforms":{{"linux-x86_64":{{"url":"{}","signature":"{}"}}}}}})",
                                              version, url, signature));
  }

  // The installation's error text, or "" when it succeeded.
  std::string install(InstallProgress progress = {}) {
    // The check and the installation share one try block, so a bad feed and a bad download both
    // come back as text. "no update" is a third outcome, which callers must tell apart from a real
    // error.
    try {
      auto release = check_for_update(settings_);
      if (!release) return "no update";
      install_update(settings_, *release, progress);
    } catch (const std::exception& error) {
      return error.what();
    }
    return {};
  }

  std::optional<HttpsFolder> server_;
  std::optional<test::ReleaseSigner> signer_;
  std::filesystem::path install_;
  std::filesystem::path executable_;
  UpdaterSettings settings_;
};

TEST_F(UpdaterTest, SignedReleaseReplacesTheProgramAndKeepsItsMode) {
  std::string release = release_bytes(600 * 1024);
  publish(release);
  auto found = check_for_update(settings_);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->version, "99.0.0");
  EXPECT_EQ(found->notes, "Corrections.");

  // Starts empty, so a length callback that never ran, or ran without a length, fails the
  // comparison below. The byte callback is summed, which leaves the size and number of chunks
  // free.
  std::optional<std::uint64_t> announced;
  std::uint64_t transferred = 0;
  int finished = 0;
  InstallProgress progress{[&](std::optional<std::uint64_t> length) { announced = length; },
                           [&](std::size_t bytes) { transferred += bytes; }, [&] { ++finished; }};
  install_update(settings_, *found, progress);

  EXPECT_EQ(announced, release.size());
  EXPECT_EQ(transferred, release.size());
  EXPECT_EQ(finished, 1);
  auto state = folder_state(install_);
  ASSERT_EQ(state.size(), 1u) << "a temporary file was left";
  EXPECT_EQ(state["velmar"].first, release);
  // The mask drops the file type bits: a regular file's st_mode of 0100751 becomes 0751.
  EXPECT_EQ(state["velmar"].second & 07777, 0751u);
}

TEST_F(UpdaterTest, OlderOrSameVersionIsNoUpdateAndFetchesNothing) {
  // Measured against the installed 1.4.0: one lower, one equal, and a pre-release, which semantic
  // versioning sorts before the release it precedes.
  for (const char* version : {"1.3.0", "1.4.0", "1.4.0-rc.1"}) {
    SCOPED_TRACE(version);
    publish("ignored", version);
    EXPECT_FALSE(check_for_update(settings_));
  }
  EXPECT_EQ(server_->requests().find("/velmar-99"), std::string::npos);
  EXPECT_EQ(test::read_whole_file(executable_), kOldProgram);
}

TEST_F(UpdaterTest, EveryBadReleaseLeavesTheFolderAsItWas) {
  struct Case {
    const char* name;
    // Receives the fixture and breaks one thing in it. Most rows call publish first, so that
    // everything except the broken part is valid and the expected error can have just one cause.
    std::function<void(UpdaterTest&)> prepare;
    const char* error;
  };
  const std::string good = release_bytes(200 * 1024);
  const std::vector<Case> cases{
      {"bad signature",
       [&](UpdaterTest& t) {
         t.publish(good);
         std::string tampered = good;
         // Flips one bit and keeps the length, so no size check can notice; the feed still carries
         // the signature of the untouched bytes.
         tampered[100] ^= 1;
         t.server_->serve("velmar-99", tampered);
       },
       "signature invalide : le fichier téléchargé n'est pas celui qui a été signé"},
      {"truncated",
       [&](UpdaterTest& t) {
         t.publish(good);
         t.server_->shape("velmar-99", R"({"cut_after":65536})");
       },
       "réponse incomplète"},
      {"longer Content-Length than the body",
       [&](UpdaterTest& t) {
         t.publish(good);
         // With 204800 good bytes, the answer announces 204810 and ends after 204800. The whole
         // program arrives, yet the download must still count as incomplete.
         t.server_->shape("velmar-99", fmt::format(R"({{"content_length":{},"cut_after":{}}})", good.size() + 10,
                                                   good.size()));
       },
       "réponse incomplète"},
      {"oversize",
       [&](UpdaterTest& t) {
         t.publish(good);
         // One byte below the real size, 204799 against 204800, to test the boundary itself.
         t.settings_.artefact_limits.max_body = good.size() - 1;
       },
       "réponse trop grande"},
      {"stalled",
       [&](UpdaterTest& t) {
         t.publish(good);
         t.server_->shape("velmar-99", R"({"stall_after":1000})");
         t.settings_.artefact_limits.stall = std::chrono::seconds(1);
       },
       "délai dépassé"},
      {"404",
       [&](UpdaterTest& t) {
         t.publish(good);
         // Removed after publishing, so the feed stays valid and names a file that is gone.
         std::filesystem::remove(t.server_->path() / "velmar-99");
       },
       "le serveur a répondu 404"},
      {"redirect to http",
       [&](UpdaterTest& t) {
         t.publish(good);
         t.server_->shape("velmar-99", fmt::format(R"({{"status":302,"headers":{{"Location":"http://127.0.0.1:{}/x"}}}})",
                                                   test::env("VELMAR_HTTPS_PORT")));
       },
       "adresse refusée, https seulement"},
      {"http artefact address",
       [&](UpdaterTest& t) {
         // No artefact is served: the address is refused while the feed is read, as the expected
         // text shows.
         t.publish_feed("99.0.0", "http://127.0.0.1/velmar-99", "c2ln");
       },
       "flux de mise à jour illisible : linux-x86_64 : adresse refusée, https seulement"},
      {"wrong types",
       [&](UpdaterTest& t) {
         t.server_->serve("latest.json", R"({"version":"99.0.0","platforms":{"linux-x86_64":{"url":5}}})");
       },
       "flux de mise à jour illisible : linux-x86_64 : `url` : invalid type: integer `5`, expected a string"},
      {"old build relabelled", [&](UpdaterTest& t) { t.publish(good, "99.0.0", "1.3.0"); },
       "signature refusée : elle ne porte pas la version 99.0.0"},
      {"key of another signer",
       [&](UpdaterTest& t) {
         t.publish(good);
         // publish has already signed with the fixture's key. Trusting a second signer's key makes
         // the signature well formed but foreign.
         test::ReleaseSigner other;
         t.settings_.public_key = other.public_key();
       },
       "signature faite avec une autre clé"},
  };
  const auto before = folder_state(install_);
  // Some rows change the limits or the public key. Restoring this copy before each row keeps, say,
  // the one-second stall limit out of the rows after it.
  const UpdaterSettings settings = settings_;
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    settings_ = settings;
    test_case.prepare(*this);
    std::string error = install();
    EXPECT_NE(error, "");
    EXPECT_NE(error, "no update");
    EXPECT_NE(error.find(test_case.error), std::string::npos) << error;
    EXPECT_EQ(folder_state(install_), before);
    // publish rewrites the artefact but not its scripted reply, so a leftover "cut_after" would
    // spoil the next row.
    server_->unshape("velmar-99");
  }
}

TEST_F(UpdaterTest, UnwritableFolderFailsBeforeAnyDownload) {
  // Root passes folder permission checks, so the failure can only be provoked in a child that has
  // given root up, and giving it up takes root in the first place.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child without it";
  publish(release_bytes(4096));
  // Checked in the parent, so the child does nothing but install. The log therefore holds a feed
  // request, and the last check looks for the artefact's path alone.
  auto release = check_for_update(settings_);
  ASSERT_TRUE(release);
  const auto before = folder_state(install_);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_ends[0]);
    // Sent as it is if the installation wrongly succeeds, so the parent fails with a readable text
    // instead of an empty one.
    std::string error = "no error";
    // The group goes first: once the user id is no longer root, the process may not change its
    // group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
      error = "could not drop root";
    } else {
      try {
        install_update(settings_, *release, {});
      } catch (const std::exception& failure) {
        error = failure.what();
      }
    }
    (void)!::write(pipe_ends[1], error.data(), error.size());
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string error;
  char buffer[512];
  // Ends at end of file, which comes because the parent has closed its own write end and the
  // child's exit closes the other. Reading before waitpid means the child cannot block on a full
  // pipe.
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) error.append(buffer, got);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(error.starts_with("le dossier du programme n'accepte pas de nouveau fichier (" + install_.string() +
                                ") : Permission denied"))
      << error;
  EXPECT_EQ(folder_state(install_), before);
  EXPECT_EQ(server_->requests().find("GET /" + server_->path().filename().string() + "/velmar-99"),
            std::string::npos);
}

}  // namespace
}  // namespace velmar::platform
