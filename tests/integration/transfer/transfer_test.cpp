// Uploads, downloads, server-to-server copies and digests against the real
// loopback sshd: chunk-mode boundaries, resumes from hand-made partial files,
// cancellation, a server lost mid-transfer, a file that shrinks, permission
// bits of replaced files, and the two digests agreeing.
#include "app/command_args.hpp"
#include "ssh_test_support.hpp"
#include "stall_relay.hpp"
#include "transfer/local_digest.hpp"
#include "transfer/byte_size.hpp"
#include "transfer/remote_copy.hpp"
#include "transfer/remote_digest.hpp"
#include "transfer/sftp_download.hpp"
#include "transfer/sftp_upload.hpp"
#include "transfer/transfer_chunk.hpp"

#include "platform/unique_fd.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <csignal>
#include <future>
#include <mutex>
#include <random>
#include <thread>

namespace velmar::ssh::testing {
namespace {

using namespace std::chrono_literals;
using transfer::TransferProgress;
using velmar::test::StallRelay;

constexpr std::size_t MiB = 1024 * 1024;

std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 engine(seed);
  std::string bytes(size, '\0');
  for (auto& c : bytes) c = static_cast<char>(engine() & 0xFF);
  return bytes;
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::int64_t mtime_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mtime;
}

void set_mtime(const fs::path& path, std::int64_t seconds) {
  const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

class TransferTest : public SshTest {
 protected:
  void SetUp() override {
    SshTest::SetUp();
    if (IsSkipped()) return;
    trust_server();
    user_ = env("VELMAR_SSH_KEY_USER");
    const passwd* entry = ::getpwnam(user_.c_str());
    ASSERT_NE(entry, nullptr);
    uid_ = entry->pw_uid;
    gid_ = entry->pw_gid;
    remote_ = fs::path(entry->pw_dir) / ("velmar-transfer-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(counter_++));
    fs::create_directories(remote_);
    own(remote_);
    local_ = home_ / "local";
    fs::create_directories(local_);
    id_ = login();
  }
  void TearDown() override {
    std::error_code ignored;
    if (!remote_.empty()) fs::remove_all(remote_, ignored);
    SshTest::TearDown();
  }

  // A key login, through `relay` when given.
  std::string login(StallRelay* relay = nullptr) {
    auto p = params("KEY", relay != nullptr ? static_cast<std::uint16_t>(relay->port()) : 0);
    p.key_path = env("VELMAR_SSHD_CLIENT_KEY_ED25519");
    if (relay != nullptr) {
      std::ifstream in(env("VELMAR_SSHD_KNOWN_HOSTS"));
      std::ofstream out(known_hosts(), std::ios::app);
      std::string line;
      const std::string from = "[127.0.0.1]:" + std::to_string(sshd_port());
      while (std::getline(in, line)) {
        if (line.starts_with(from)) out << "[127.0.0.1]:" << relay->port() << line.substr(from.size()) << "\n";
      }
    }
    return connect(std::move(p));
  }

  void own(const fs::path& path) { ASSERT_EQ(::chown(path.c_str(), uid_, gid_), 0); }
  void put_remote(const fs::path& path, std::string_view bytes) {
    write_file(path, bytes);
    own(path);
  }

  transfer::TransferServices services() {
    transfer::ProgressSink sink = [this](const TransferProgress& progress) {
      std::function<void(const TransferProgress&)> hook;
      {
        std::lock_guard lock(mutex_);
        events_.push_back(progress);
        hook = on_event_;
      }
      if (hook) hook(progress);
    };
    transfer::TransferServices services{pool_, registry_, std::move(sink)};
    if (clock_) services.clock = clock_;
    return services;
  }
  std::vector<TransferProgress> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void reset_events() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  // The next transfer's first progress event holds its worker until `release` is set; `moving` tells it came.
  struct FirstEventHold {
    std::promise<void> moving;
    std::promise<void> release;
  };
  std::shared_ptr<FirstEventHold> hold_first_event() {
    auto hold = std::make_shared<FirstEventHold>();
    std::shared_future<void> released = hold->release.get_future().share();
    auto told = std::make_shared<std::atomic<bool>>(false);
    on_event_ = [hold, released, told](const TransferProgress&) {
      if (told->exchange(true)) return;
      hold->moving.set_value();
      released.wait();
    };
    return hold;
  }
  // Every reading is 100 ms after the one before, so every chunk sends its event.
  void use_fast_clock() {
    auto ticks = std::make_shared<std::atomic<std::int64_t>>(0);
    clock_ = [ticks] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ticks->fetch_add(100))); };
  }

  asio::awaitable<std::uint64_t> upload(std::string local, std::string remote, bool resume,
                                        std::string id_connection = {}) {
    transfer::UploadRequest request{id_connection.empty() ? id_ : id_connection, std::move(local), std::move(remote),
                                    "up-1", resume};
    return transfer::sftp_upload(services(), runtime_.blocking_pool(), std::move(request));
  }
  asio::awaitable<std::uint64_t> download(std::string remote, std::string local, bool resume,
                                          std::string id_connection = {}) {
    transfer::DownloadRequest request{id_connection.empty() ? id_ : id_connection, std::move(remote),
                                      std::move(local), "down-1", resume};
    return transfer::sftp_download(services(), runtime_.blocking_pool(), std::move(request));
  }

  std::string user_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  fs::path remote_;
  fs::path local_;
  std::string id_;
  transfer::TransferRegistry registry_;
  transfer::TransferClock clock_;
  std::mutex mutex_;
  std::vector<TransferProgress> events_;
  std::function<void(const TransferProgress&)> on_event_;
};

TEST_F(TransferTest, ModeBoundariesBothWays) {
  for (std::size_t size : {std::size_t{0}, MiB, MiB + 1, 7 * MiB}) {
    SCOPED_TRACE(size);
    const std::string bytes = random_bytes(size, static_cast<unsigned>(size));
    const fs::path source = local_ / "source.bin";
    write_file(source, bytes);
    const std::string remote = (remote_ / "up.bin").string();
    reset_events();
    EXPECT_EQ(sync(runtime_, upload(source.string(), remote, false)), size);
    EXPECT_EQ(read_file(remote), bytes);
    EXPECT_FALSE(fs::exists(remote + ".velmarpart"));
    auto sent = events();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.front(), (TransferProgress{"up-1", 0, size}));
    EXPECT_EQ(sent.back(), (TransferProgress{"up-1", size, size}));

    const fs::path target = local_ / "down.bin";
    reset_events();
    EXPECT_EQ(sync(runtime_, download(remote, target.string(), false)), size);
    EXPECT_EQ(read_file(target), bytes);
    EXPECT_FALSE(fs::exists(target.string() + ".velmarpart"));
    sent = events();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.front(), (TransferProgress{"down-1", 0, size}));
    EXPECT_EQ(sent.back(), (TransferProgress{"down-1", size, size}));
    EXPECT_FALSE(registry_.contains("up-1"));
    EXPECT_FALSE(registry_.contains("down-1"));
  }
}

TEST_F(TransferTest, ResumesFromHandMadePartials) {
  struct Case {
    const char* name;
    bool upload;
    std::size_t size;
    std::size_t partial;  // bytes in the hand-made partial file
    bool wrong_partial;   // longer than the source: must start again
    std::uint64_t first_transferred;
  };
  const Case cases[] = {
      {"upload", true, 3 * MiB + 5, MiB + 3, false, MiB + 3},
      {"upload, partial as long as the file", true, 2 * MiB, 2 * MiB, false, 2 * MiB},
      {"upload, partial longer than the file", true, MiB, 2 * MiB, true, 0},
      {"sequential download", false, MiB + MiB / 2, 3 * MiB / 4, false, 3 * MiB / 4},
      {"parallel download", false, 5 * MiB + 7, MiB + MiB / 2, false, MiB + MiB / 2},
      {"download, partial longer than the file", false, MiB, 2 * MiB, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = random_bytes(c.size, 7);
    const std::string partial_bytes = c.wrong_partial ? random_bytes(c.partial, 8) : bytes.substr(0, c.partial);
    const fs::path local = local_ / "file.bin";
    const fs::path remote = remote_ / "file.bin";
    std::error_code ignored;
    fs::remove(local, ignored);
    fs::remove(remote, ignored);
    reset_events();
    std::uint64_t answer = 0;
    if (c.upload) {
      write_file(local, bytes);
      put_remote(remote.string() + ".velmarpart", partial_bytes);
      answer = sync(runtime_, upload(local.string(), remote.string(), true));
      EXPECT_EQ(read_file(remote), bytes);
      EXPECT_FALSE(fs::exists(remote.string() + ".velmarpart"));
    } else {
      put_remote(remote, bytes);
      write_file(local.string() + ".velmarpart", partial_bytes);
      answer = sync(runtime_, download(remote.string(), local.string(), true));
      EXPECT_EQ(read_file(local), bytes);
      EXPECT_FALSE(fs::exists(local.string() + ".velmarpart"));
    }
    EXPECT_EQ(answer, c.size);
    auto sent = events();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().transferred, c.first_transferred);
    EXPECT_EQ(sent.back().transferred, c.size);
  }
}

TEST_F(TransferTest, CancelAfterFirstEventLeavesNothing) {
  const std::string bytes = random_bytes(24 * MiB, 3);
  const fs::path local = local_ / "big.bin";
  const fs::path remote = remote_ / "big.bin";
  write_file(local, bytes);
  put_remote(remote, bytes);
  on_event_ = [this](const TransferProgress& progress) { registry_.cancel(progress.id); };

  EXPECT_EQ(error_of(runtime_, upload(local.string(), (remote_ / "up.bin").string(), false)), "VELMAR_CANCELLED");
  EXPECT_FALSE(fs::exists(remote_ / "up.bin.velmarpart"));
  EXPECT_FALSE(fs::exists(remote_ / "up.bin"));
  EXPECT_FALSE(registry_.contains("up-1"));

  const fs::path target = local_ / "down.bin";
  EXPECT_EQ(error_of(runtime_, download(remote.string(), target.string(), false)), "VELMAR_CANCELLED");
  EXPECT_FALSE(fs::exists(target.string() + ".velmarpart"));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(registry_.contains("down-1"));
  // Only the first event of each went out.
  EXPECT_EQ(events().size(), 2u);
}

TEST_F(TransferTest, ServerLostMidTransferThenResumeCompletes) {
  const std::string bytes = random_bytes(16 * MiB, 4);
  const fs::path local = local_ / "src.bin";
  const fs::path remote = remote_ / "src.bin";
  write_file(local, bytes);
  put_remote(remote, bytes);
  const std::string expected = transfer::hash_local_file(local.string());
  use_fast_clock();

  for (bool up : {true, false}) {
    SCOPED_TRACE(up ? "upload" : "download");
    StallRelay relay(sshd_port());
    std::string relayed = login(&relay);
    std::atomic<bool> dropped{false};
    on_event_ = [&](const TransferProgress& progress) {
      if (progress.transferred > 0 && !dropped.exchange(true)) relay.drop();
    };
    const fs::path target = up ? remote_ / "copy.bin" : local_ / "copy.bin";
    const fs::path partial = target.string() + ".velmarpart";
    std::string error = up ? error_of(runtime_, upload(local.string(), target.string(), false, relayed))
                           : error_of(runtime_, download(remote.string(), target.string(), false, relayed));
    EXPECT_TRUE(dropped.load());
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error, "VELMAR_CANCELLED");
    ASSERT_TRUE(fs::exists(partial));
    // The server's side may still be writing what it had received before the reset.
    auto kept = fs::file_size(partial);
    for (int calm = 0, round = 0; calm < 5 && round < 100; ++round) {
      std::this_thread::sleep_for(100ms);
      auto now = fs::file_size(partial);
      calm = now == kept ? calm + 1 : 0;
      kept = now;
    }
    EXPECT_LT(kept, bytes.size());
    EXPECT_EQ(read_file(partial), bytes.substr(0, kept));  // no hole, nothing foreign
    EXPECT_FALSE(fs::exists(target));

    on_event_ = nullptr;
    reset_events();
    std::uint64_t answer = up ? sync(runtime_, upload(local.string(), target.string(), true))
                              : sync(runtime_, download(remote.string(), target.string(), true));
    EXPECT_EQ(answer, bytes.size());
    EXPECT_EQ(events().front().transferred, kept);
    EXPECT_EQ(transfer::hash_local_file(target.string()), expected);
    EXPECT_FALSE(fs::exists(partial));
  }
}

TEST_F(TransferTest, FileShrinkingDuringParallelDownload) {
  const std::string bytes = random_bytes(32 * MiB, 5);
  const fs::path remote = remote_ / "shrinks.bin";
  put_remote(remote, bytes);
  on_event_ = [&](const TransferProgress& progress) {
    if (progress.transferred == 0) fs::resize_file(remote, 2 * MiB);
  };
  const fs::path target = local_ / "shrinks.bin";
  EXPECT_EQ(error_of(runtime_, download(remote.string(), target.string(), false)),
            remote.string() + " a changé pendant le transfert (fin de fichier inattendue).");
  const fs::path partial = target.string() + ".velmarpart";
  ASSERT_TRUE(fs::exists(partial));
  // Which chunks were whole when the end of file showed depends on timing: chunks read before the file shrank
  // were its content then, and one still in flight when another met the end is dropped. Either way the partial is
  // cut back to whole chunks of the original, never with a hole or a stray byte.
  const std::uint64_t kept = fs::file_size(partial);
  EXPECT_LT(kept, bytes.size());
  EXPECT_EQ(kept % MiB, 0u) << kept;
  EXPECT_TRUE(read_file(partial) == bytes.substr(0, kept)) << "the partial is not the original's first " << kept
                                                            << " bytes";
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(TransferTest, ReplacingKeepsPermissionBits) {
  const fs::path local = local_ / "secret.txt";
  const fs::path remote = remote_ / "secret.txt";
  write_file(local, "new secret");
  put_remote(remote, "old secret");
  ASSERT_EQ(::chmod(remote.c_str(), 0600), 0);
  ASSERT_EQ(::chmod(local.c_str(), 0640), 0);
  sync(runtime_, upload(local.string(), remote.string(), false));
  EXPECT_EQ(read_file(remote), "new secret");
  EXPECT_EQ(mode_of(remote), 0600u);

  put_remote(remote, "newer secret");
  ASSERT_EQ(::chmod(local.c_str(), 0600), 0);
  sync(runtime_, download(remote.string(), local.string(), false));
  EXPECT_EQ(read_file(local), "newer secret");
  EXPECT_EQ(mode_of(local), 0600u);
}

// The copy takes its source's modification time, whichever way it goes and whatever its size (one chunk or
// several workers): sending the same file again then finds the same times on both sides.
TEST_F(TransferTest, TransfersKeepTheSourcesModificationTime) {
  const std::int64_t up_time = 981173106;    // 2001-02-03 04:05:06 UTC
  const std::int64_t down_time = 1234567890;  // 2009-02-13 23:31:30 UTC
  for (const std::size_t size : {std::size_t{12}, std::size_t{3 * MiB + 1}}) {
    SCOPED_TRACE(size);
    const std::string bytes = random_bytes(size, 41);
    const fs::path local = local_ / "dated.bin";
    const fs::path remote = remote_ / "dated.bin";
    write_file(local, bytes);
    set_mtime(local, up_time);
    put_remote(remote, "older bytes");  // replaced: its own time goes too
    EXPECT_EQ(sync(runtime_, upload(local.string(), remote.string(), false)), size);
    EXPECT_EQ(read_file(remote), bytes);
    EXPECT_EQ(mtime_of(remote), up_time);

    set_mtime(remote, down_time);
    const fs::path back = local_ / "dated-back.bin";
    EXPECT_EQ(sync(runtime_, download(remote.string(), back.string(), false)), size);
    EXPECT_EQ(read_file(back), bytes);
    EXPECT_EQ(mtime_of(back), down_time);

    const std::string other = login();
    const fs::path copied = remote_ / "dated-copy.bin";
    transfer::RemoteCopyRequest request{id_, remote.string(), other, copied.string(), "bridge-t"};
    EXPECT_EQ(sync(runtime_, transfer::sftp_transfer_remote(services(), request)), size);
    EXPECT_EQ(mtime_of(copied), down_time);
  }
}

// A server that refuses SETSTAT (a mount that keeps its own modes): the upload is still put in place, with the
// mode the partial was created with, and the refusal is written to the log.
TEST_F(TransferTest, RefusedSetstatStillPlacesTheUploadAndIsLogged) {
  const passwd* entry = ::getpwnam(env("VELMAR_SSH_FORCESH_USER").c_str());
  ASSERT_NE(entry, nullptr);
  const fs::path home = entry->pw_dir;
  const fs::path flags = home / ".sftp-server-flags";
  write_file(flags, "-P setstat,fsetstat\n");
  struct Remove {
    fs::path path;
    ~Remove() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } remove_flags{flags};
  const fs::path dir = home / ("velmar-setstat-" + std::to_string(::getpid()));
  Remove remove_dir{dir};
  fs::create_directories(dir);
  ASSERT_EQ(::chown(dir.c_str(), entry->pw_uid, entry->pw_gid), 0);

  auto p = params("FORCESH");
  p.password = runtime::SecretText::copy_of(env("VELMAR_SSH_FORCESH_PASSWORD"));
  p.auth_method = "password";
  const std::string refusing = connect(std::move(p));
  const fs::path remote = dir / "kept.txt";
  write_file(remote, "old");
  ASSERT_EQ(::chown(remote.c_str(), entry->pw_uid, entry->pw_gid), 0);
  ASSERT_EQ(::chmod(remote.c_str(), 0640), 0);
  const fs::path local = local_ / "kept.txt";
  write_file(local, "new contents");

  ::testing::internal::CaptureStderr();
  const std::uint64_t sent = sync(runtime_, upload(local.string(), remote.string(), false, refusing));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(sent, 12u);
  EXPECT_EQ(read_file(remote), "new contents");
  EXPECT_EQ(mode_of(remote), 0640u);
  EXPECT_FALSE(fs::exists(remote.string() + ".velmarpart"));
  EXPECT_NE(log.find("mode 640 et date de modification non reportés sur " + remote.string() + ".velmarpart : "), std::string::npos) << log;
}

// The partial carries the mode of the file it replaces from its creation on, so
// a private file is never readable by others while the transfer runs.
TEST_F(TransferTest, PartialsHaveTheReplacedFilesModeFromTheStart) {
  const std::string bytes = random_bytes(3 * MiB, 27);
  for (bool up : {true, false}) {
    SCOPED_TRACE(up ? "upload" : "download");
    const fs::path local = local_ / "private.bin";
    const fs::path remote = remote_ / "private.bin";
    write_file(local, bytes);
    put_remote(remote, bytes);
    const fs::path target = up ? remote : local;
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    const fs::path partial = target.string() + ".velmarpart";
    std::optional<mode_t> seen;
    on_event_ = [&](const TransferProgress&) {
      if (!seen) seen = mode_of(partial);
    };
    if (up) {
      sync(runtime_, upload(local.string(), remote.string(), false));
    } else {
      sync(runtime_, download(remote.string(), local.string(), false));
    }
    on_event_ = nullptr;
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, 0600u);
    EXPECT_EQ(mode_of(target), 0600u);
  }
}

TEST_F(TransferTest, ServerToServerCopyIntoMissingFolders) {
  const std::string bytes = random_bytes(3 * MiB + 11, 6);
  const fs::path source = remote_ / "from.bin";
  put_remote(source, bytes);
  const std::string other = login();
  const fs::path target = remote_ / "a" / "b" / "to.bin";
  transfer::RemoteCopyRequest request{id_, source.string(), other, target.string(), "bridge-1"};
  EXPECT_EQ(sync(runtime_, transfer::sftp_transfer_remote(services(), request)), bytes.size());
  EXPECT_EQ(read_file(target), bytes);
  EXPECT_FALSE(fs::exists(target.string() + ".velmarpart"));
  EXPECT_EQ(events().back(), (TransferProgress{"bridge-1", bytes.size(), bytes.size()}));
  EXPECT_EQ(connection(id_)->in_use(), 0u);

  transfer::RemoteCopyRequest same{id_, source.string(), id_, target.string(), "bridge-2"};
  EXPECT_EQ(error_of(runtime_, transfer::sftp_transfer_remote(services(), same)),
            "Même serveur : la copie locale au serveur fait déjà ce travail.");
}

TEST_F(TransferTest, LocalAndRemoteDigestsAgree) {
  struct Case {
    const char* name;
    std::size_t size;
  };
  const Case cases[] = {{"empty.bin", 0}, {"one-mib.bin", MiB}, {"one-mib-plus-one.bin", MiB + 1},
                        {"it's a $HOME file.bin", 1000}, {"back\\slash.bin", 10}, {"new\nline.bin", 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = remote_ / c.name;
    put_remote(path, random_bytes(c.size, 9));
    std::string local = sync(runtime_, transfer::local_sha256(runtime_.blocking_pool(), path.string()));
    std::string remote = sync(runtime_, transfer::sftp_sha256(pool_, id_, path.string()));
    EXPECT_EQ(local.size(), 64u);
    EXPECT_EQ(local, remote);
    if (c.size == 0) {
      EXPECT_EQ(local, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    }
  }
  EXPECT_EQ(error_of(runtime_, transfer::sftp_sha256(pool_, id_, (remote_ / "missing").string())).rfind(
                "Empreinte impossible : ", 0),
            0u);
}

// A Latin-1 name, as the page holds it (its byte as U+E000 + byte), downloads that file and no other: the
// UTF-8 name it would be shown as without the mapping stays untouched beside it.
TEST_F(TransferTest, NameThatIsNotUtf8DownloadsItsOwnFile) {
  const std::string latin_bytes = random_bytes(3 * MiB + 5, 31);
  const std::string other_bytes = "replacement mark";
  put_remote(remote_ / "caf\xE9", latin_bytes);
  put_remote(remote_ / "caf\xEF\xBF\xBD", other_bytes);
  auto bound = [](const std::string& shown) { return app::CommandArgs("test", {{"path", shown}}).remote_path("path"); };
  const std::string shown = bound((remote_ / "caf\xEE\x83\xA9").string());
  ASSERT_EQ(shown, (remote_ / "caf\xE9").string());

  const fs::path local = local_ / "cafe.bin";
  EXPECT_EQ(sync(runtime_, download(shown, local.string(), false)), latin_bytes.size());
  const std::string digest = sync(runtime_, transfer::local_sha256(runtime_.blocking_pool(), local.string()));
  EXPECT_EQ(digest, sync(runtime_, transfer::sftp_sha256(pool_, id_, shown)));
  EXPECT_EQ(digest, sync(runtime_, transfer::local_sha256(runtime_.blocking_pool(), (remote_ / "caf\xE9").string())));
  EXPECT_EQ(read_file(remote_ / "caf\xEF\xBF\xBD"), other_bytes);
  EXPECT_EQ(read_file(remote_ / "caf\xE9"), latin_bytes);
}

// ---- planted partial files and sources ---------------------------------------

// Waits for a task up to a generous bound, so a command that blocks fails the test instead of hanging it. The
// product answers these within 2 s, but a loaded machine may not: what the tests hold is that the answer comes
// from the non-blocking checks (a FIFO without a reader would hang anything else), not how fast.
template <class T>
std::string answer_within(runtime::Runtime& runtime, asio::awaitable<T> task) {
  auto settled = [](asio::awaitable<T> inner) -> asio::awaitable<std::string> {
    try {
      co_await std::move(inner);
    } catch (const std::exception& error) {
      co_return std::string(error.what());
    }
    co_return std::string();
  };
  auto answer = asio::co_spawn(runtime.io(), settled(std::move(task)), asio::use_future);
  if (answer.wait_for(60s) != std::future_status::ready) {
    ADD_FAILURE() << "no answer";
    std::abort();  // the task still holds the fixture
  }
  return answer.get();
}

// A FIFO without a reader hangs a blocking open for writing; with one, a non-blocking open for writing succeeds, so
// only a check of the file's type keeps bytes out of it.
enum class Planted { symlink, fifo, fifo_with_reader, folder, hard_link };

const char* planted_name(Planted kind) {
  switch (kind) {
    case Planted::symlink: return "symlink";
    case Planted::fifo: return "FIFO";
    case Planted::fifo_with_reader: return "FIFO with a reader";
    case Planted::folder: return "folder";
    case Planted::hard_link: return "hard link";
  }
  return "";
}

void plant(Planted kind, const fs::path& at, const fs::path& victim) {
  switch (kind) {
    case Planted::symlink: fs::create_symlink(victim, at); break;
    case Planted::fifo:
    case Planted::fifo_with_reader: ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); break;
    case Planted::folder: fs::create_directory(at); break;
    case Planted::hard_link: fs::create_hard_link(victim, at); break;
  }
}

// Whatever is planted under a partial's name, the file it leads to stays as it
// was, and every command answers: a fresh transfer removes the name (a folder
// there fails it), a resume refuses anything but a regular file of one link.
TEST_F(TransferTest, PlantedPartialsNeverReachTheirVictim) {
  const std::string bytes = random_bytes(3 * MiB + 1, 21);
  const fs::path remote = remote_ / "source.bin";
  put_remote(remote, bytes);
  const fs::path victim = local_ / "victim";
  const fs::path remote_victim = remote_ / "victim";
  for (Planted kind :
       {Planted::symlink, Planted::fifo, Planted::fifo_with_reader, Planted::folder, Planted::hard_link}) {
    for (bool resume : {false, true}) {
      SCOPED_TRACE(std::string(planted_name(kind)) + (resume ? ", resume" : ", fresh"));
      write_file(victim, "victim");
      const fs::path target = local_ / "target.bin";
      const fs::path partial = target.string() + ".velmarpart";
      std::error_code ignored;
      fs::remove_all(target, ignored);
      fs::remove_all(partial, ignored);
      plant(kind, partial, victim);
      platform::UniqueFd reader;
      if (kind == Planted::fifo_with_reader) {
        reader = platform::UniqueFd(::open(partial.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        ASSERT_TRUE(reader);
      }
      std::string error = answer_within(runtime_, download(remote.string(), target.string(), resume));
      EXPECT_EQ(read_file(victim), "victim");
      if (reader) {
        char byte = 0;
        EXPECT_LE(::read(reader.get(), &byte, 1), 0) << "bytes were written into the FIFO";
      }
      const bool refused = resume || kind == Planted::folder;
      if (!refused) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(read_file(target), bytes);
      } else if (resume) {
        EXPECT_EQ(error, "Reprise de " + partial.string() + " refusée : ce n'est pas un fichier ordinaire.");
      } else {
        EXPECT_EQ(error.rfind("Écriture de " + partial.string() + " impossible : ", 0), 0u) << error;
      }

      // The same on the server's side for an upload (no FIFO or hard link: the server would wait or refuse).
      if (kind != Planted::symlink) continue;
      put_remote(remote_victim, "victim");
      const fs::path uploaded = remote_ / "uploaded.bin";
      const fs::path remote_partial = uploaded.string() + ".velmarpart";
      fs::remove_all(uploaded, ignored);
      fs::remove_all(remote_partial, ignored);
      fs::create_symlink(remote_victim, remote_partial);
      ASSERT_EQ(::lchown(remote_partial.c_str(), uid_, gid_), 0);
      write_file(local_ / "up.bin", bytes);
      error = answer_within(runtime_, upload((local_ / "up.bin").string(), uploaded.string(), resume));
      EXPECT_EQ(read_file(remote_victim), "victim");
      if (resume) {
        EXPECT_EQ(error, "Reprise de " + remote_partial.string() + " refusée : ce n'est pas un fichier ordinaire.");
      } else {
        EXPECT_EQ(error, "");
        EXPECT_EQ(read_file(uploaded), bytes);
      }
    }
  }
}

// A FIFO or a folder as the source of an upload or a local digest is refused at
// once instead of being waited on.
TEST_F(TransferTest, SourcesThatAreNotRegularFilesAreRefused) {
  const fs::path fifo = local_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const fs::path remote = remote_ / "never.bin";
  EXPECT_EQ(answer_within(runtime_, upload(fifo.string(), remote.string(), false)),
            "Lecture de " + fifo.string() + " impossible : ce n'est pas un fichier ordinaire.");
  EXPECT_EQ(answer_within(runtime_, upload(local_.string(), remote.string(), false)),
            "« " + local_.string() + " » est un dossier — l'envoi de dossiers n'est pas encore géré.");
  EXPECT_EQ(answer_within(runtime_, transfer::local_sha256(runtime_.blocking_pool(), fifo.string())),
            "Lecture de " + fifo.string() + " impossible : ce n'est pas un fichier ordinaire.");
  EXPECT_FALSE(fs::exists(remote_ / "never.bin.velmarpart"));
}

// A FIFO on the server is refused by its STAT before any command opens it (sftp-server would block in the open,
// and with it every later request of the connection); the same connection then answers at once.
TEST_F(TransferTest, ServerFifosAreRefusedBeforeAnyOpen) {
  const fs::path fifo = remote_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  own(fifo);
  const std::string kind = "ce n'est pas un fichier ordinaire (tube nommé)";
  const fs::path target = local_ / "pipe.bin";
  EXPECT_EQ(answer_within(runtime_, download(fifo.string(), target.string(), false)),
            "Ouverture de " + fifo.string() + " impossible : " + kind);
  EXPECT_FALSE(fs::exists(target.string() + ".velmarpart"));
  EXPECT_EQ(answer_within(runtime_, transfer::sftp_sha256(pool_, id_, fifo.string())),
            "Empreinte impossible : " + fifo.string() + " : " + kind);
  const std::string other = login();
  transfer::RemoteCopyRequest copy{id_, fifo.string(), other, (remote_ / "copy.bin").string(), "bridge-1"};
  EXPECT_EQ(answer_within(runtime_, transfer::sftp_transfer_remote(services(), copy)),
            "Lecture de " + fifo.string() + " impossible : " + kind);
  EXPECT_FALSE(fs::exists(remote_ / "copy.bin.velmarpart"));

  put_remote(remote_ / "plain.bin", "plain");
  EXPECT_EQ(answer_within(runtime_, download((remote_ / "plain.bin").string(), target.string(), false)), "");
  EXPECT_EQ(read_file(target), "plain");
}

// A local disk too small for the file refuses the download before anything is written; one that fills during the
// download keeps the partial for a resume and says how much it holds.
TEST_F(TransferTest, DownloadsMeetAFullLocalDisk) {
  const fs::path small = local_ / "small-disk";
  fs::create_directories(small);
  if (std::system(("mount -t tmpfs -o size=4m velmar-test " + small.string()).c_str()) != 0) {
    GTEST_SKIP() << "no tmpfs mount here";
  }
  struct Unmount {
    fs::path at;
    ~Unmount() { std::system(("umount " + at.string()).c_str()); }
  } unmount{small};

  const fs::path big = remote_ / "big.bin";
  put_remote(big, random_bytes(5 * MiB, 41));
  const fs::path target = small / "big.bin";
  const std::string refused = answer_within(runtime_, download(big.string(), target.string(), false));
  EXPECT_TRUE(refused.starts_with("Espace disque insuffisant pour télécharger " + target.string() +
                                  " : 5.0 Mo nécessaires, "))
      << refused;
  EXPECT_TRUE(refused.ends_with(" libres sur le disque local.")) << refused;
  EXPECT_FALSE(fs::exists(target.string() + ".velmarpart"));

  // The disk fills once the check has passed: held at the first progress event, before any byte is written.
  const fs::path fits = remote_ / "fits.bin";
  put_remote(fits, random_bytes(3 * MiB + MiB / 2, 42));
  const fs::path local = small / "fits.bin";
  const std::string partial = local.string() + ".velmarpart";
  auto hold = hold_first_event();
  auto settled = [](asio::awaitable<std::uint64_t> inner) -> asio::awaitable<std::string> {
    try {
      co_await std::move(inner);
    } catch (const std::exception& error) {
      co_return std::string(error.what());
    }
    co_return std::string();
  };
  auto running = asio::co_spawn(runtime_.io(), settled(download(fits.string(), local.string(), false)), asio::use_future);
  hold->moving.get_future().wait();
  write_file(small / "filler", std::string(2 * MiB + MiB / 2, 'f'));
  hold->release.set_value();
  const std::string full = running.get();
  ASSERT_TRUE(fs::exists(partial)) << full;
  const std::uint64_t kept = fs::file_size(partial);
  EXPECT_GT(kept, 0u);
  EXPECT_EQ(kept % MiB, 0u) << "the partial keeps whole chunks only";
  EXPECT_EQ(full, "Disque local plein : le téléchargement de " + local.string() + " s'est arrêté. Le fichier partiel " +
                      partial + " (" + transfer::size_for_people(kept) +
                      ") est gardé pour une reprise ; libère de la place ou supprime-le.");
  EXPECT_FALSE(fs::exists(local));
  EXPECT_EQ(read_file(partial), read_file(fits).substr(0, kept));

  // Room made, the resume finishes it.
  fs::remove(small / "filler");
  EXPECT_EQ(answer_within(runtime_, download(fits.string(), local.string(), true)), "");
  EXPECT_EQ(read_file(local), read_file(fits));
}

// ---- the partial holds its complete prefix and nothing more -------------------

TEST_F(TransferTest, ResumeCutsAHandMadeHoleBack) {
  const std::string bytes = random_bytes(5 * MiB + 3, 22);
  const fs::path remote = remote_ / "holed.bin";
  put_remote(remote, bytes);
  const fs::path target = local_ / "holed.bin";
  const fs::path partial = target.string() + ".velmarpart";
  // The first MiB, then the third at its place: the second is a hole.
  write_file(partial, bytes.substr(0, MiB));
  {
    std::fstream out(partial, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(2 * MiB));
    out.write(bytes.data() + 2 * MiB, static_cast<std::streamsize>(MiB));
  }
  ASSERT_EQ(fs::file_size(partial), 3 * MiB);
  EXPECT_EQ(sync(runtime_, download(remote.string(), target.string(), true)), bytes.size());
  EXPECT_EQ(read_file(target), bytes);
  EXPECT_EQ(events().front().transferred, MiB);  // resumed from the end of the prefix
}

// A download killed with its process mid-way leaves a partial that is exactly a
// prefix of the file; the resume then completes it.
TEST_F(TransferTest, DownloadKilledByPidThenResumed) {
  const std::string bytes = random_bytes(64 * MiB, 23);
  const fs::path remote = remote_ / "killed.bin";
  put_remote(remote, bytes);
  const fs::path target = local_ / "killed.bin";
  const fs::path partial = target.string() + ".velmarpart";

  StallRelay relay(sshd_port());
  // The test program again, running only the download below, through the relay.
  std::vector<std::string> settings;
  for (char** entry = environ; *entry != nullptr; ++entry) settings.emplace_back(*entry);
  settings.push_back("VELMAR_KILLED_DOWNLOAD=" + remote.string() + "\n" + target.string());
  settings.push_back("VELMAR_KILLED_DOWNLOAD_PORT=" + std::to_string(relay.port()));
  std::vector<char*> envp;
  for (auto& setting : settings) envp.push_back(setting.data());
  envp.push_back(nullptr);
  std::string program = "velmar_integration_tests";
  std::string filter = "--gtest_filter=TransferTest.KilledDownloadItself";
  char* argv[] = {program.data(), filter.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
  // Stall the link once some chunks are down, so the kill lands with chunks in flight.
  bool some_written = false;
  for (auto until = std::chrono::steady_clock::now() + 120s; std::chrono::steady_clock::now() < until;) {
    std::error_code missing;
    if (fs::file_size(partial, missing) >= 4 * MiB && !missing) {
      some_written = true;
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  relay.stall();
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // What the killed process's fixture would have removed.
  std::error_code ignored;
  fs::remove_all(fs::temp_directory_path() / ("velmar-ssh-test-" + std::to_string(child) + "-0"), ignored);
  fs::remove_all(remote_.parent_path() / ("velmar-transfer-" + std::to_string(child) + "-1"), ignored);
  ASSERT_TRUE(some_written);
  const auto kept = fs::file_size(partial);
  EXPECT_LT(kept, bytes.size());
  EXPECT_EQ(read_file(partial), bytes.substr(0, kept));  // no hole, nothing ahead of the prefix

  EXPECT_EQ(sync(runtime_, download(remote.string(), target.string(), true)), bytes.size());
  EXPECT_EQ(transfer::hash_local_file(target.string()), transfer::hash_local_file(remote.string()));
}

// Run by DownloadKilledByPidThenResumed in a process of its own; skipped otherwise.
TEST_F(TransferTest, KilledDownloadItself) {
  const std::string job = env("VELMAR_KILLED_DOWNLOAD");
  if (job.empty()) GTEST_SKIP() << "run by DownloadKilledByPidThenResumed";
  const std::string remote = job.substr(0, job.find('\n'));
  const std::string target = job.substr(job.find('\n') + 1);
  // The parent's relay forwards to sshd.
  auto p = params("KEY", static_cast<std::uint16_t>(std::stoi(env("VELMAR_KILLED_DOWNLOAD_PORT"))));
  p.key_path = env("VELMAR_SSHD_CLIENT_KEY_ED25519");
  {
    std::ifstream in(env("VELMAR_SSHD_KNOWN_HOSTS"));
    std::ofstream out(known_hosts(), std::ios::app);
    std::string line;
    const std::string from = "[127.0.0.1]:" + std::to_string(sshd_port());
    while (std::getline(in, line)) {
      if (line.starts_with(from)) out << "[127.0.0.1]:" << p.port << line.substr(from.size()) << "\n";
    }
  }
  std::string relayed = connect(std::move(p));
  sync(runtime_, download(remote, target, false, relayed));
}

// ---- one live transfer per partial file --------------------------------------

TEST_F(TransferTest, ASecondTransferOnOnePartialIsRefused) {
  const std::string bytes = random_bytes(24 * MiB, 24);
  const fs::path remote = remote_ / "shared.bin";
  put_remote(remote, bytes);
  const fs::path target = local_ / "shared.bin";
  // The first download holds still in its first progress event until the second has been answered.
  auto hold = hold_first_event();
  auto first = asio::co_spawn(runtime_.io(), download(remote.string(), target.string(), false), asio::use_future);
  hold->moving.get_future().wait();
  transfer::DownloadRequest second{id_, remote.string(), target.string(), "down-2", true};
  EXPECT_EQ(error_of(runtime_, transfer::sftp_download(services(), runtime_.blocking_pool(), second)),
            "Un autre transfert écrit déjà dans " + target.string() +
                ".velmarpart : attendez qu'il se termine.");
  hold->release.set_value();
  EXPECT_EQ(first.get(), bytes.size());
  EXPECT_EQ(read_file(target), bytes);
  // Once the first has ended the partial is free again.
  EXPECT_EQ(sync(runtime_, transfer::sftp_download(services(), runtime_.blocking_pool(), second)), bytes.size());
}

// Two uploads to one remote target, the second over another connection to the same server: refused
// before it touches the partial, while the first runs on and places exactly its own bytes.
TEST_F(TransferTest, ASecondUploadOnOneRemotePartialIsRefused) {
  const std::string bytes = random_bytes(24 * MiB, 26);
  const fs::path source = local_ / "first.bin";
  const fs::path other = local_ / "second.bin";
  write_file(source, bytes);
  write_file(other, random_bytes(3 * MiB, 27));
  const fs::path remote = remote_ / "shared-up.bin";
  auto hold = hold_first_event();
  auto first = asio::co_spawn(runtime_.io(), upload(source.string(), remote.string(), false), asio::use_future);
  hold->moving.get_future().wait();
  const std::string second_connection = login();
  const std::string refused =
      "Un autre transfert écrit déjà dans " + remote.string() + ".velmarpart : attendez qu'il se termine.";
  transfer::UploadRequest second{second_connection, other.string(), remote.string(), "up-2", true};
  EXPECT_EQ(error_of(runtime_, transfer::sftp_upload(services(), runtime_.blocking_pool(), second)), refused);
  // A server-to-server copy into the same target is the same writer.
  const fs::path remote_source = remote_ / "bridge-source.bin";
  put_remote(remote_source, "x");
  transfer::RemoteCopyRequest bridge{second_connection, remote_source.string(), id_, remote.string(), "bridge-3"};
  EXPECT_EQ(error_of(runtime_, transfer::sftp_transfer_remote(services(), bridge)), refused);
  EXPECT_FALSE(registry_.contains("up-2"));
  hold->release.set_value();
  EXPECT_EQ(first.get(), bytes.size());
  EXPECT_EQ(sync(runtime_, transfer::sftp_sha256(pool_, id_, remote.string())),
            sync(runtime_, transfer::local_sha256(runtime_.blocking_pool(), source.string())));
  EXPECT_FALSE(fs::exists(remote.string() + ".velmarpart"));
  // Once the first has ended the partial is free again.
  EXPECT_EQ(sync(runtime_, transfer::sftp_upload(services(), runtime_.blocking_pool(), second)), 3 * MiB);
  EXPECT_EQ(read_file(remote), read_file(other));
}

// ---- server-to-server copy --------------------------------------------------------

TEST_F(TransferTest, ServerToServerCopyKeepsTheModeAndRefusesFolders) {
  const std::string bytes = random_bytes(2 * MiB + 5, 25);
  const fs::path source = remote_ / "from.bin";
  put_remote(source, bytes);
  const fs::path target = remote_ / "private.bin";
  put_remote(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  const std::string other = login();
  transfer::RemoteCopyRequest request{id_, source.string(), other, target.string(), "bridge-1"};
  EXPECT_EQ(sync(runtime_, transfer::sftp_transfer_remote(services(), request)), bytes.size());
  EXPECT_EQ(read_file(target), bytes);
  EXPECT_EQ(mode_of(target), 0600u);
  // Both sessions go on serving commands.
  EXPECT_EQ(sync(runtime_, transfer::sftp_sha256(pool_, other, target.string())), transfer::hash_local_file(target.string()));
  EXPECT_EQ(sync(runtime_, transfer::sftp_sha256(pool_, id_, source.string())), transfer::hash_local_file(source.string()));

  transfer::RemoteCopyRequest folder{id_, remote_.string(), other, (remote_ / "folder-copy").string(), "bridge-2"};
  EXPECT_EQ(error_of(runtime_, transfer::sftp_transfer_remote(services(), folder)),
            "Le pont ne copie que des fichiers pour l'instant.");
  EXPECT_FALSE(fs::exists(remote_ / "folder-copy.velmarpart"));
}

TEST_F(TransferTest, ServerToServerCopyCancelledOrCutShort) {
  const std::string bytes = random_bytes(24 * MiB, 26);
  const fs::path source = remote_ / "from.bin";
  put_remote(source, bytes);
  const std::string other = login();
  const fs::path target = remote_ / "to.bin";

  on_event_ = [this](const TransferProgress& progress) { registry_.cancel(progress.id); };
  transfer::RemoteCopyRequest request{id_, source.string(), other, target.string(), "bridge-1"};
  EXPECT_EQ(error_of(runtime_, transfer::sftp_transfer_remote(services(), request)), "VELMAR_CANCELLED");
  EXPECT_FALSE(fs::exists(target.string() + ".velmarpart"));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(registry_.contains("bridge-1"));

  // The source shrinks once the copy has begun: what was written is less than its size said.
  use_fast_clock();
  on_event_ = [&](const TransferProgress& progress) {
    if (progress.transferred > 0) fs::resize_file(source, 3 * MiB);
  };
  std::string error = error_of(runtime_, transfer::sftp_transfer_remote(services(), request));
  EXPECT_EQ(error.rfind("Transfert incomplet : ", 0), 0u) << error;
  EXPECT_NE(error.find(" octets écrits sur " + std::to_string(bytes.size()) + " attendus."), std::string::npos);
  EXPECT_FALSE(fs::exists(target));
}

// ---- several SFTP channels per connection --------------------------------------

TEST_F(TransferTest, BulkTransfersSpreadOverChannelsKeptWithTheConnection) {
  const std::string bytes = random_bytes(24 * MiB, 27);
  const fs::path remote = remote_ / "bulk.bin";
  put_remote(remote, bytes);
  const fs::path local = local_ / "bulk.bin";
  std::shared_ptr<SshConnection> held = connection(id_);
  EXPECT_EQ(held->extra_sftp_count(), 0u);

  EXPECT_EQ(sync(runtime_, download(remote.string(), local.string(), false)), bytes.size());
  EXPECT_EQ(read_file(local), bytes);
  EXPECT_EQ(held->extra_sftp_count(), transfer::kBulkChannels - 1);

  // The channels stay with the connection; an upload writes through its own channel only.
  const fs::path uploaded = remote_ / "bulk-up.bin";
  EXPECT_EQ(sync(runtime_, upload(local.string(), uploaded.string(), false)), bytes.size());
  EXPECT_EQ(read_file(uploaded), bytes);
  EXPECT_EQ(held->extra_sftp_count(), transfer::kBulkChannels - 1);

  // A small file is not worth more channels, and asks for none.
  const std::string small = random_bytes(3 * MiB, 28);
  const std::string other_id = login();
  put_remote(remote_ / "small.bin", small);
  EXPECT_EQ(sync(runtime_, download((remote_ / "small.bin").string(), (local_ / "small.bin").string(), false,
                                    other_id)),
            small.size());
  EXPECT_EQ(read_file(local_ / "small.bin"), small);
  EXPECT_EQ(connection(other_id)->extra_sftp_count(), 0u);
}

TEST_F(TransferTest, ServerRefusingMoreSessionsKeepsTransfersOnTheChannelTheyHave) {
  // The limited instance allows one session per connection (MaxSessions 1).
  const auto limited_port = static_cast<std::uint16_t>(std::stoi(env("VELMAR_SSHD_LIMITED_PORT")));
  {
    std::ifstream in(env("VELMAR_SSHD_LIMITED_KNOWN_HOSTS"));
    std::ofstream out(known_hosts(), std::ios::app);
    out << in.rdbuf();
  }
  auto limited_login = [&] {
    auto p = params("KEY", limited_port);
    p.key_path = env("VELMAR_SSHD_CLIENT_KEY_ED25519");
    return connect(std::move(p));
  };
  const std::string limited = limited_login();
  const std::string bytes = random_bytes(24 * MiB, 29);
  const fs::path source = local_ / "limited.bin";
  write_file(source, bytes);
  const fs::path remote = remote_ / "limited.bin";

  EXPECT_EQ(sync(runtime_, upload(source.string(), remote.string(), false, limited)), bytes.size());
  EXPECT_EQ(read_file(remote), bytes);
  const fs::path back = local_ / "limited-back.bin";
  EXPECT_EQ(sync(runtime_, download(remote.string(), back.string(), false, limited)), bytes.size());
  EXPECT_EQ(read_file(back), bytes);
  const std::string other = limited_login();
  const fs::path copied = remote_ / "limited-copy.bin";
  transfer::RemoteCopyRequest request{limited, remote.string(), other, copied.string(), "bridge-1"};
  EXPECT_EQ(sync(runtime_, transfer::sftp_transfer_remote(services(), request)), bytes.size());
  EXPECT_EQ(read_file(copied), bytes);
  EXPECT_EQ(connection(limited)->extra_sftp_count(), 0u);
  EXPECT_EQ(connection(other)->extra_sftp_count(), 0u);
  // The connection itself is unharmed by the refusals.
  EXPECT_FALSE(connection(limited)->session_ended());
  EXPECT_NO_THROW(sync(runtime_, connection(limited)->sftp().stat(remote.string())));
}

TEST_F(TransferTest, CancelWithChunksHeldAheadLeavesNoPartialAndTheChannelsServeOn) {
  const std::string bytes = random_bytes(48 * MiB, 30);
  const fs::path remote = remote_ / "held.bin";
  put_remote(remote, bytes);
  const fs::path target = local_ / "held.bin";
  const fs::path partial = target.string() + ".velmarpart";
  use_fast_clock();
  // Cancelled once some chunks are down: others are in flight or waiting for the prefix.
  on_event_ = [this](const TransferProgress& progress) {
    if (progress.transferred >= 4 * MiB) registry_.cancel(progress.id);
  };
  EXPECT_EQ(error_of(runtime_, download(remote.string(), target.string(), false)), "VELMAR_CANCELLED");
  EXPECT_FALSE(fs::exists(partial));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(registry_.contains("down-1"));

  on_event_ = nullptr;
  EXPECT_EQ(sync(runtime_, download(remote.string(), target.string(), false)), bytes.size());
  EXPECT_EQ(read_file(target), bytes);
  EXPECT_EQ(connection(id_)->extra_sftp_count(), transfer::kBulkChannels - 1);
}

// A small file costs only the requests it needs: one READ for its bytes (its short reply at the stat's size ends
// it), and on the way up one STAT of the target, with the stale partial's REMOVE only where one is found.
TEST_F(TransferTest, SmallFilesTakeFewRequests) {
  std::shared_ptr<ssh::sftp::SftpSession> session = connection(id_)->sftp_shared();
  auto requests_for = [&](auto transfer) {
    const std::uint64_t before = session->requests_made();
    sync(runtime_, transfer());
    return session->requests_made() - before;
  };
  // The largest file one READ still ends: the READ asks for a byte more than the stat's size.
  for (std::size_t size : {std::size_t{4096}, std::size_t{0}, session->max_read_length() - 1}) {
    SCOPED_TRACE(size);
    const std::string bytes = random_bytes(size, 29);
    const fs::path remote = remote_ / "small.bin";
    const fs::path local = local_ / "small.bin";
    put_remote(remote, bytes);
    // STAT, OPEN, READ, CLOSE.
    EXPECT_EQ(requests_for([&] { return download(remote.string(), local.string(), false); }), 4u);
    EXPECT_EQ(read_file(local), bytes);

    // STAT of the target, OPEN, WRITE (none when empty), fsync, CLOSE, SETSTAT (the time), rename; the same
    // whether a target is replaced or not.
    const fs::path uploaded = remote_ / "uploaded.bin";
    const std::uint64_t expected = size == 0 ? 6u : 7u;
    for (bool replacing : {false, true}) {
      EXPECT_EQ(requests_for([&] { return upload(local.string(), uploaded.string(), false); }), expected);
      EXPECT_EQ(read_file(uploaded), bytes) << replacing;
    }
    // A stale partial: the refused exclusive OPEN, its REMOVE and the OPEN again.
    put_remote(uploaded.string() + ".velmarpart", "stale");
    EXPECT_EQ(requests_for([&] { return upload(local.string(), uploaded.string(), false); }), expected + 2);
    EXPECT_EQ(read_file(uploaded), bytes);
    EXPECT_FALSE(fs::exists(uploaded.string() + ".velmarpart"));
    fs::remove(uploaded);
  }
}

}  // namespace
}  // namespace velmar::ssh::testing
