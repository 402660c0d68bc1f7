// Downloads and uploads against the harness's real servers (vsftpd plain and with explicit TLS, ProFTPD with
// explicit TLS), and the fake server for a refused REST.
#include "ftp_test_support.hpp"

#include "app/command_args.hpp"
#include "ftp/ftp_text.hpp"
#include "ftp/ftp_transfer.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <mutex>
#include <random>

namespace velmar::ftp::testing {
namespace {

// 1u << 20 is 1,048,576. Shifting an unsigned value keeps products such as 24 * kMiB in 64-bit
// unsigned arithmetic, the type that sizes and progress counts are compared in.
constexpr std::uint64_t kMiB = 1u << 20;

// The same seed gives the same bytes on each run, because the standard fixes mt19937's sequence;
// the cast keeps the low 8 bits of each 32-bit draw. With one seed, a shorter result is a prefix
// of a longer one, so contents that must differ need different seeds.
std::string random_bytes(std::uint64_t length, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(length, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

// A file that cannot be opened reads as an empty string rather than throwing, so the tests ask
// fs::exists when absence itself is the question.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An existing file is truncated first. The stream is a temporary destroyed at the end of the
// statement, so the bytes are flushed and the file closed before the caller's next step reads or
// uploads it.
void write_all(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Adds to the FTP fixture what a transfer needs on this side: a scratch directory of its own, a
// cancel registry, and a record of the progress events. A test starts a transfer with download()
// or upload(), then checks the returned size, the files on both disks and the events.
class FtpTransfer : public FtpTest {
 protected:
  void SetUp() override {
    FtpTest::SetUp();
    // The base SetUp may have skipped the test. local_ then stays empty, which is what TearDown
    // looks at before deleting anything.
    if (IsSkipped()) return;
    // The process id separates test programs running side by side, and the counter separates the
    // tests within one program.
    local_ = fs::path("/tmp") / ("velmar-ftpx-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::create_directories(local_);
  }
  void TearDown() override {
    FtpTest::TearDown();
    // The error_code overload makes a failed cleanup return instead of throwing out of TearDown.
    std::error_code ignored;
    if (!local_.empty()) fs::remove_all(local_, ignored);
  }

  // Each event is kept; `on_event` runs inside the transfer, before it goes on.
  FtpTransferServices services() {
    // The sink holds a pointer to the fixture, so a transfer must not report progress after the
    // test object is gone.
    auto sink = [this](const transfer::TransferProgress& progress) {
      {
        std::lock_guard lock(events_mutex_);
        events_.push_back(progress);
      }
      // Called after the lock is released: the mutex is not recursive, so a callback that called
      // events() or forget_events() under it would deadlock.
      if (on_event_) on_event_(progress);
    };
    return FtpTransferServices{pool_, registry_, sink};
  }
  FtpTransferRequest request(const std::string& id, const std::string& remote, const fs::path& local, bool resume) {
    // Transfers are numbered in the order they are requested: the first in a test is "t1", and the
    // latest is always "t" followed by the current value of transfers_. The remote path comes
    // before the local one for both directions, even though upload() takes them the other way
    // round.
    return FtpTransferRequest{id, remote, local.string(), "t" + std::to_string(++transfers_), resume};
  }
  asio::awaitable<std::uint64_t> download(const std::string& id, const std::string& remote, const fs::path& local,
                                          bool resume = false) {
    // This is not itself a coroutine: the request is built, and its number taken, when download()
    // is called, not when the returned awaitable is run. The same holds for upload().
    return ftp_download(services(), runtime_.blocking_pool(), request(id, remote, local, resume));
  }
  asio::awaitable<std::uint64_t> upload(const std::string& id, const fs::path& local, const std::string& remote,
                                        bool resume = false) {
    return ftp_upload(services(), runtime_.blocking_pool(), request(id, remote, local, resume));
  }
  std::vector<transfer::TransferProgress> events() {
    std::lock_guard lock(events_mutex_);
    // Returns a copy made under the lock, so the caller can walk it while a transfer might still
    // be adding events.
    return events_;
  }
  void forget_events() {
    // Needed before a transfer whose first event is checked; otherwise front() would still be the
    // first event of an earlier transfer.
    std::lock_guard lock(events_mutex_);
    events_.clear();
  }
  // A file on the server, written on its disk.
  std::string put_remote(const std::string& name, const std::string& bytes) {
    // Writing straight to the server's disk keeps the source data independent of the uploads under
    // test. The name is relative to folder_, and the returned path is the one to use in FTP
    // commands.
    const std::string path = folder_ + "/" + name;
    write_all(disk(path), bytes);
    own(disk(path));
    return path;
  }

  transfer::TransferRegistry registry_;
  // Empty means no callback. A test that captures its own locals by reference must reset this
  // before they go out of scope, and a cancelling callback stays in force for later transfers
  // until it is cleared.
  std::function<void(const transfer::TransferProgress&)> on_event_;
  fs::path local_;
  std::mutex events_mutex_;
  std::vector<transfer::TransferProgress> events_;
  int transfers_ = 0;
};

TEST_F(FtpTransfer, EverySizeGoesDownAndUpByteForByte) {
  // An empty file, exactly 1 MiB, one byte past it, and a longer run: the edges where a loop
  // moving data in blocks tends to lose or repeat bytes.
  const std::uint64_t sizes[] = {0, kMiB, kMiB + 1, 7 * kMiB};
  for (const FtpServer& server : real_servers()) {
    const std::string id = connect_to(server);
    for (std::uint64_t size : sizes) {
      SCOPED_TRACE(std::string(server.name) + ", " + std::to_string(size) + " bytes");
      // The seed changes with the size and with TLS, so the plain and the secure run of one size
      // never carry the same non-empty contents.
      const std::string bytes = random_bytes(size, static_cast<unsigned>(size) + (server.secure ? 1 : 0));
      const std::string name = std::to_string(size) + "-" + std::string(server.tag);
      const std::string remote = put_remote(name + ".down", bytes);
      const fs::path local = local_ / (name + ".down");
      forget_events();
      EXPECT_EQ(sync(runtime_, download(id, remote, local)), size);
      // Comparing inside EXPECT_TRUE keeps up to 7 MiB of binary out of the failure message, which
      // EXPECT_EQ would print.
      EXPECT_TRUE(read_all(local) == bytes);
      EXPECT_FALSE(fs::exists(local.string() + ".velmarpart"));
      auto seen = events();
      // Even an empty file must report a start and an end, both at 0 of 0. The assertion also
      // protects front() and back(), which are undefined on an empty vector.
      ASSERT_GE(seen.size(), 2u);
      EXPECT_EQ(seen.front().transferred, 0u);
      EXPECT_EQ(seen.back().transferred, size);
      EXPECT_EQ(seen.back().total, size);

      const std::string target = folder_ + "/" + name + ".up";
      // The file just downloaded is the upload's source, so the bytes make a full round trip
      // through the server.
      EXPECT_EQ(sync(runtime_, upload(id, local, target)), size);
      EXPECT_TRUE(read_all(disk(target)) == bytes);
      EXPECT_FALSE(fs::exists(disk(target + ".velmarpart")));
    }
    EXPECT_FALSE(registry_.contains("t1"));
  }
}

// A name that is not UTF-8 beside the name its lossy reading would give: every action on a row, given the name as
// listed and read back as the commands' binding reads it, acts on that file alone.
TEST_F(FtpTransfer, NamesThatAreNotUtf8TravelBackToTheirOwnFile) {
  // The three bytes EE 83 A9 are the UTF-8 form of U+E0E9, a private-use code point: the raw byte
  // E9 added to U+E000. In the same way E0 becomes U+E0E0 in the folder name below, so the
  // original byte can be recovered.
  const std::string latin = "caf\xEE\x83\xA9.txt";  // "caf\xE9.txt" as the page reads it
  // EF BF BD is U+FFFD, the replacement character. A lossy reading turns the E9 byte into exactly
  // this, so mixing up the two files would show.
  const std::string mark = "caf\xEF\xBF\xBD.txt";
  const std::string folder = "d\xEE\x83\xA9j\xEE\x83\xA0";
  auto bound = [](const std::string& shown) { return app::path_bytes_from_page(shown); };
  for (const FtpServer& server : real_servers()) {
    SCOPED_TRACE(server.name);
    const std::string base = folder_ + "/" + server.tag;
    make_dir(base);
    make_file(base + "/caf\xE9.txt", "latin-1");
    make_file(base + "/" + mark, "replacement mark");
    make_dir(base + "/d\xE9j\xE0");
    make_file(base + "/d\xE9j\xE0/inside");
    const std::string id = connect_to(server);

    Json listing = sync(runtime_, ftp_list_dir(pool_, id, base));
    std::vector<std::string> names;
    for (const auto& entry : listing) names.push_back(entry["name"].get<std::string>());
    // The order is part of the check: the folder comes first although "d" sorts after "c", then
    // the two files, where the byte EE sorts before EF.
    ASSERT_EQ(names, (std::vector<std::string>{folder, latin, mark}));
    EXPECT_EQ(sync(runtime_, ftp_list_dir(pool_, id, bound(base + "/" + folder)))[0]["name"], "inside");

    const std::string shown = base + "/" + latin;
    EXPECT_EQ(sync(runtime_, ftp_read_text(pool_, id, bound(shown), 100)), "latin-1");
    const fs::path local = local_ / (std::string(server.tag) + ".down");
    // 7 is the length of "latin-1"; the other file's contents are longer, so fetching the wrong
    // one would already fail here.
    EXPECT_EQ(sync(runtime_, download(id, bound(shown), local)), 7u);
    EXPECT_EQ(read_all(local), "latin-1");
    sync(runtime_, ftp_rename(pool_, id, bound(shown), bound(shown + "-moved")));
    EXPECT_EQ(read_all(disk(base + "/caf\xE9.txt-moved")), "latin-1");
    sync(runtime_, ftp_remove(pool_, id, bound(shown + "-moved"), false));
    EXPECT_FALSE(fs::exists(disk(base + "/caf\xE9.txt-moved")));
    // The count covers the file inside and the folder itself, hence 2.
    EXPECT_EQ(sync(runtime_, ftp_remove_all(pool_, id, bound(base + "/" + folder))), Json(2));
    EXPECT_FALSE(fs::exists(disk(base + "/d\xE9j\xE0")));
    // The other file was never touched.
    EXPECT_EQ(read_all(disk(base + "/" + mark)), "replacement mark");
    listing = sync(runtime_, ftp_list_dir(pool_, id, base));
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing[0]["name"], mark);
  }
}

TEST_F(FtpTransfer, ResumesFromHandMadePartialsBothWays) {
  // 1,048,581 bytes, deliberately not a round number: an offset rounded to a whole block would not
  // give this REST value.
  const std::uint64_t kept = kMiB + 5;
  for (const FtpServer& server : real_servers()) {
    SCOPED_TRACE(server.name);
    const std::string id = connect_to(server);
    const std::string bytes = random_bytes(3 * kMiB, server.secure ? 7 : 8);
    const std::string remote = put_remote(std::string("resume-") + server.tag, bytes);
    const fs::path local = local_ / fs::path(remote).filename();
    // The partial is a true prefix of the source, so the finished file matches only if the rest is
    // appended at exactly this offset.
    write_all(local.string() + ".velmarpart", bytes.substr(0, kept));
    forget_events();
    EXPECT_EQ(sync(runtime_, download(id, remote, local, true)), bytes.size());
    EXPECT_TRUE(read_all(local) == bytes);
    ASSERT_FALSE(events().empty());
    // Progress starts at the bytes already held, not at 0, while the returned size is still that
    // of the whole file.
    EXPECT_EQ(events().front().transferred, kept);
    auto sent = session_commands(env(server.log_variable), "SIZE " + remote);
    auto rest = std::find(sent.begin(), sent.end(), "REST " + std::to_string(kept));
    // Both ends are asserted before the iterator is moved or read, since stepping past end() or
    // dereferencing it is undefined.
    ASSERT_NE(rest, sent.end());
    ASSERT_NE(rest + 1, sent.end());
    // REST applies only to the transfer command that follows it; another command in between could
    // make the server forget the offset and send from the start.
    EXPECT_EQ(*(rest + 1), "RETR " + remote);

    const std::string target = remote + ".up";
    write_all(disk(target + ".velmarpart"), bytes.substr(0, kept));
    own(disk(target + ".velmarpart"));
    forget_events();
    EXPECT_EQ(sync(runtime_, upload(id, local, target, true)), bytes.size());
    EXPECT_TRUE(read_all(disk(target)) == bytes);
    ASSERT_FALSE(events().empty());
    EXPECT_EQ(events().front().transferred, kept);
    // The same session sent the download's lines: what counts comes after the upload's SIZE.
    sent = session_commands(env(server.log_variable), "SIZE " + target + ".velmarpart");
    // The download sent a REST with the same number, so the search must begin at the upload's
    // SIZE. If that line is missing, the inner find returns end(), the outer one searches an empty
    // range, and the assertion below fails.
    rest = std::find(std::find(sent.begin(), sent.end(), "SIZE " + target + ".velmarpart"), sent.end(),
                     "REST " + std::to_string(kept));
    ASSERT_NE(rest, sent.end());
    ASSERT_NE(rest + 1, sent.end());
    EXPECT_EQ(*(rest + 1), "STOR " + target + ".velmarpart");
  }
}

TEST_F(FtpTransfer, PartialsLongerThanTheSourceStartOver) {
  for (const FtpServer& server : real_servers()) {
    SCOPED_TRACE(server.name);
    const std::string id = connect_to(server);
    const std::string bytes = random_bytes(kMiB + 3, 11);
    // A different seed makes the stale partial disagree with the source from the start. If it were
    // kept, or merely overwritten without being shortened, its last 1,048,573 bytes would remain
    // and the comparison would fail.
    const std::string longer = random_bytes(2 * kMiB, 12);
    const std::string remote = put_remote(std::string("longer-") + server.tag, bytes);
    const fs::path local = local_ / fs::path(remote).filename();
    write_all(local.string() + ".velmarpart", longer);
    EXPECT_EQ(sync(runtime_, download(id, remote, local, true)), bytes.size());
    EXPECT_TRUE(read_all(local) == bytes);

    const std::string target = remote + ".up";
    write_all(disk(target + ".velmarpart"), longer);
    own(disk(target + ".velmarpart"));
    EXPECT_EQ(sync(runtime_, upload(id, local, target, true)), bytes.size());
    EXPECT_TRUE(read_all(disk(target)) == bytes);
    // Both transfers used the same connection, so this one list covers the download and the
    // upload: neither may have asked for an offset.
    for (const auto& command : session_commands(env(server.log_variable), "SIZE " + remote)) {
      EXPECT_FALSE(command.starts_with("REST")) << command;
    }
  }
}

// A download takes the file's MDTM time; an upload gives the server the local file's time where FEAT offers MFMT
// (ProFTPD; vsftpd 3.0.3 has none, and its upload goes through all the same).
TEST_F(FtpTransfer, TransfersKeepTheModificationTimeWhereTheServerCan) {
  const std::int64_t remote_time = 1234567890;  // 2009-02-13 23:31:30 UTC
  const std::int64_t local_time = 981173106;    // 2001-02-03 04:05:06 UTC
  auto mtime_of = [](const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return static_cast<std::int64_t>(info.st_mtime);
  };
  // An ASSERT returns from the enclosing function, here only the lambda, so a failure is recorded
  // but the test body goes on. Both the access and the modification time are set, with zero
  // nanoseconds.
  auto set_mtime = [](const fs::path& path, std::int64_t seconds) {
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  for (const FtpServer& server : real_servers()) {
    SCOPED_TRACE(server.name);
    const std::string id = connect_to(server);
    const std::string bytes = random_bytes(kMiB + 3, 51);
    const std::string remote = put_remote(std::string("dated-") + server.tag, bytes);
    set_mtime(disk(remote), remote_time);
    const fs::path local = local_ / fs::path(remote).filename();
    EXPECT_EQ(sync(runtime_, download(id, remote, local)), bytes.size());
    EXPECT_TRUE(read_all(local) == bytes);
    EXPECT_EQ(mtime_of(local), remote_time);

    // Set after the download, which gave the file remote_time, so a match on the server can only
    // come from this new value.
    set_mtime(local, local_time);
    const std::string target = remote + ".up";
    put_remote(fs::path(target).filename().string(), "older");  // replaced, its time with it
    EXPECT_EQ(sync(runtime_, upload(id, local, target)), bytes.size());
    EXPECT_TRUE(read_all(disk(target)) == bytes);
    // Without MFMT the server's file keeps the time at which it was written, so it must differ
    // from the 2001 date.
    if (std::string_view(server.tag) == "proftpd") EXPECT_EQ(mtime_of(disk(target)), local_time);
    else EXPECT_NE(mtime_of(disk(target)), local_time);
    // A listing on the same connection shows that the replies are still in step after the time
    // commands.
    EXPECT_NO_THROW(sync(runtime_, ftp_list_dir(pool_, id, folder_)));
  }
}

TEST_F(FtpTransfer, MissingFileCreatesNothingAndCancelLeavesNothing) {
  for (const FtpServer& server : real_servers()) {
    SCOPED_TRACE(server.name);
    const std::string id = connect_to(server);
    const fs::path missing = local_ / "missing";
    forget_events();
    const std::string refused = error_of(runtime_, download(id, folder_ + "/nowhere", missing));
    EXPECT_TRUE(refused.starts_with("Ouverture de " + folder_ + "/nowhere impossible : Invalid response: [550]"))
        << refused;
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_FALSE(fs::exists(missing.string() + ".velmarpart"));
    // The refusal comes before the first progress event, so a caller never sees a transfer begin
    // that could not be opened.
    EXPECT_TRUE(events().empty());

    // The cancel lands at the first progress event, before any data is read or sent.
    const std::string bytes = random_bytes(7 * kMiB, 21);
    const std::string remote = put_remote(std::string("cancel-") + server.tag, bytes);
    const fs::path local = local_ / fs::path(remote).filename();
    // The callback runs inside the transfer and cancels it by the id carried in the event. It
    // stays set for the upload below and is cleared only after that.
    on_event_ = [this](const transfer::TransferProgress& progress) { registry_.cancel(progress.id); };
    EXPECT_EQ(error_of(runtime_, download(id, remote, local)), "VELMAR_CANCELLED");
    EXPECT_FALSE(fs::exists(local));
    EXPECT_FALSE(fs::exists(local.string() + ".velmarpart"));
    // transfers_ still holds the number of the transfer just cancelled, which must have left the
    // registry.
    EXPECT_FALSE(registry_.contains("t" + std::to_string(transfers_)));
    EXPECT_NO_THROW(sync(runtime_, ftp_list_dir(pool_, id, folder_)));

    // The cancelled download left no local file, so the upload's source has to be written here.
    write_all(local, bytes);
    const std::string target = remote + ".up";
    EXPECT_EQ(error_of(runtime_, upload(id, local, target)), "VELMAR_CANCELLED");
    on_event_ = nullptr;
    EXPECT_FALSE(fs::exists(disk(target)));
    EXPECT_FALSE(fs::exists(disk(target + ".velmarpart")));
    EXPECT_FALSE(registry_.contains("t" + std::to_string(transfers_)));
    EXPECT_NO_THROW(sync(runtime_, ftp_list_dir(pool_, id, folder_)));
  }
}

TEST_F(FtpTransfer, ALocalWriteFailureLeavesTheConnectionWorking) {
  for (const FtpServer& server : real_servers()) {
    SCOPED_TRACE(server.name);
    const std::string id = connect_to(server);
    const std::string remote = put_remote(std::string("full-") + server.tag,
                                          random_bytes(7 * kMiB, 31));
    const fs::path local = local_ / fs::path(remote).filename();
    // Files of this process may not grow past 1 MiB for the length of the download.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Passing the size limit raises SIGXFSZ, whose default action ends the process. Ignored, it
    // lets the write fail with an ordinary error that the download can report.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit capped = before;
    // Only the soft limit is lowered. The hard limit stays as it was, so an unprivileged process
    // can raise the soft one again afterwards.
    capped.rlim_cur = kMiB;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &capped), 0);
    const std::string error = error_of(runtime_, download(id, remote, local));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    // Only the prefix is compared, because the rest of the message is the reason for the failed
    // write.
    EXPECT_TRUE(error.starts_with("Écriture de " + local.string() + ".velmarpart impossible : ")) << error;
    // Unlike a cancel, a failed write keeps its partial: the 1 MiB that fitted stays on disk for
    // the resume below.
    EXPECT_EQ(fs::file_size(local.string() + ".velmarpart"), kMiB);
    // The abandoned transfer's closing reply is owed; the next command reads it first.
    EXPECT_NO_THROW(sync(runtime_, ftp_list_dir(pool_, id, folder_)));
    // Returns the full 7 MiB although at most 6 MiB were still to come.
    EXPECT_EQ(sync(runtime_, download(id, remote, local, true)), 7 * kMiB);
    EXPECT_TRUE(read_all(local) == read_all(disk(remote)));
  }
}

TEST_F(FtpTransfer, AKilledSessionKeepsThePartialForTheResume) {
  for (const FtpServer& server : real_servers()) {
    SCOPED_TRACE(server.name);
    const std::string id = connect_to(server);
    const std::string bytes = random_bytes(24 * kMiB, 41);
    const std::string remote = put_remote(std::string("killed-") + server.tag, bytes);
    const fs::path local = local_ / fs::path(remote).filename();
    const std::string log = env(server.log_variable);
    bool killed = false;
    on_event_ = [&](const transfer::TransferProgress&) {
      // Later events must not kill again: the process is gone by then, and its id could have been
      // given to another one.
      if (killed) return;
      killed = true;
      const pid_t pid = session_pid(log, "SIZE " + remote);
      // This check must come before kill(): a pid of 0 would signal this test's own process group,
      // and -1 every process it is allowed to signal.
      ASSERT_GT(pid, 0);
      ::kill(pid, SIGKILL);
    };
    // Any error will do, since the wording depends on where the transfer notices the break.
    EXPECT_NE(error_of(runtime_, download(id, remote, local)), "");
    on_event_ = nullptr;
    EXPECT_TRUE(killed);
    EXPECT_FALSE(fs::exists(local));
    ASSERT_TRUE(fs::exists(local.string() + ".velmarpart"));
    EXPECT_LT(fs::file_size(local.string() + ".velmarpart"), bytes.size());
    // The killed process took its control connection with it, so the resume needs a fresh login;
    // the partial is found by the local path alone.
    const std::string again = connect_to(server);
    EXPECT_EQ(sync(runtime_, download(again, remote, local, true)), bytes.size());
    EXPECT_TRUE(read_all(local) == bytes);
  }
}

// The cancel answers at once, while the ABOR and the drain go on behind it holding the control connection: against
// a server that never answers ABOR, the cancelled download has returned with the connection's lock still taken.
TEST_F(FtpTransfer, ACancelledDownloadAnswersBeforeTheAbortEnds) {
  if (!has_fake()) GTEST_SKIP() << "no fake FTP server: python3-pyftpdlib is missing";
  const std::string id = fake("silentabor");
  const std::string remote = "/silentabor-" + std::to_string(::getpid());
  // The leading slash is dropped because joining an absolute path with "/" would discard the root
  // directory on the left.
  const fs::path on_disk = fs::path(env("VELMAR_FAKE_FTP_ROOT")) / remote.substr(1);
  write_all(on_disk, random_bytes(16 * kMiB, 61));
  const fs::path local = local_ / "aborted";
  on_event_ = [this](const transfer::TransferProgress& progress) { registry_.cancel(progress.id); };
  EXPECT_EQ(error_of(runtime_, download(id, remote, local)), "VELMAR_CANCELLED");
  on_event_ = nullptr;
  // An empty result means the lock is held, so the abort is still under way although the download
  // has returned. The lock belongs to the connection, not to the transfer, so the next command has
  // to wait for it.
  EXPECT_FALSE(connection(id)->control_lock().try_lock().has_value());
  EXPECT_FALSE(fs::exists(local));
  EXPECT_FALSE(fs::exists(local.string() + ".velmarpart"));
  std::error_code ignored;
  // This file lies outside local_, so the fixture's TearDown would not remove it.
  fs::remove(on_disk, ignored);
}

TEST_F(FtpTransfer, ARefusedRestKeepsThePartial) {
  if (env("VELMAR_FAKE_FTP_PORT").empty()) GTEST_SKIP() << "no fake FTP server: python3-pyftpdlib is missing";
  FtpConnectParams fake = params(env_port("VELMAR_FAKE_FTP_PORT"), false);
  fake.user = "norest";
  fake.password = runtime::SecretText::copy_of("pw");
  const std::string id = connect(std::move(fake));
  const std::string remote = "/norest-" + std::to_string(::getpid());
  const std::string bytes = random_bytes(kMiB, 51);
  write_all(local_ / "source", bytes);
  // Not a resume, so the file can reach this server without a REST.
  EXPECT_EQ(sync(runtime_, upload(id, local_ / "source", remote)), bytes.size());
  const fs::path local = local_ / "copy";
  // The 100 bytes are what makes the download ask for an offset; without a partial there would be
  // nothing to refuse.
  write_all(local.string() + ".velmarpart", bytes.substr(0, 100));
  EXPECT_EQ(error_of(runtime_, download(id, remote, local, true)),
            "Ouverture de " + remote + " impossible : Invalid response: [502] 502 REST is not taken here.");
  // The refusal ends the transfer instead of starting over from 0, which would have overwritten
  // the bytes already held.
  EXPECT_EQ(read_all(local.string() + ".velmarpart"), bytes.substr(0, 100));
  EXPECT_FALSE(fs::exists(local));
  std::error_code ignored;
  fs::remove(fs::path(env("VELMAR_FAKE_FTP_ROOT")) / remote.substr(1), ignored);
}

TEST_F(FtpTransfer, ATargetTheRenameMayNotReplaceGoesJustBefore) {
  if (env("VELMAR_FAKE_FTP_PORT").empty()) GTEST_SKIP() << "no fake FTP server: python3-pyftpdlib is missing";
  FtpConnectParams fake = params(env_port("VELMAR_FAKE_FTP_PORT"), false);
  fake.user = "keeptarget";
  fake.password = runtime::SecretText::copy_of("pw");
  const std::string id = connect(std::move(fake));
  const std::string remote = "/keeptarget-" + std::to_string(::getpid());
  const fs::path on_disk = fs::path(env("VELMAR_FAKE_FTP_ROOT")) / remote.substr(1);
  write_all(on_disk, "old");
  write_all(local_ / "new", "new contents");
  // 12 is the length of "new contents". The upload must succeed even though a file already stands
  // at the target.
  EXPECT_EQ(sync(runtime_, upload(id, local_ / "new", remote)), 12u);
  EXPECT_EQ(read_all(on_disk), "new contents");
  EXPECT_FALSE(fs::exists(on_disk.string() + ".velmarpart"));
  std::error_code ignored;
  fs::remove(on_disk, ignored);
}

// vsftpd truncates TLS 1.3 uploads closed carelessly; ProFTPD renews no ticket on an upload's data connection, so
// each later one must resume with a ticket already used.
TEST_F(FtpTransfer, ThirtyTls13UploadsArriveWhole) {
  for (const FtpServer& server : real_servers()) {
    if (!server.secure) continue;
    SCOPED_TRACE(server.name);
    const std::string id = connect_to(server);
    // Without TLS 1.3 the rounds would pass without touching the ticket handling they are meant to
    // exercise.
    ASSERT_TRUE(connection(id)->session().tls13());
    for (int round = 0; round < 30; ++round) {
      SCOPED_TRACE(round);
      // The seeds run from 100 to 129, so data left over from an earlier round cannot pass for
      // this one.
      const std::string bytes = random_bytes(kMiB, 100 + round);
      write_all(local_ / "source", bytes);
      const std::string target = folder_ + "/up-" + server.tag + "-" + std::to_string(round);
      ASSERT_EQ(sync(runtime_, upload(id, local_ / "source", target)), kMiB);
      // Checked before the contents so that a truncated upload shows how many bytes arrived.
      EXPECT_EQ(fs::file_size(disk(target)), kMiB);
      EXPECT_TRUE(read_all(disk(target)) == bytes);
    }
  }
}

TEST_F(FtpTransfer, AnExistingTargetIsReplacedByTheRenameAlone) {
  for (const FtpServer& server : real_servers()) {
    SCOPED_TRACE(server.name);
    const std::string id = connect_to(server);
    const std::string target = put_remote(std::string("replaced-") + server.tag, "old");
    write_all(local_ / "new", "new contents");
    EXPECT_EQ(sync(runtime_, upload(id, local_ / "new", target)), 12u);
    EXPECT_EQ(read_all(disk(target)), "new contents");
    const auto sent = session_commands(env(server.log_variable), "STOR " + target + ".velmarpart");
    EXPECT_NE(std::find(sent.begin(), sent.end(), "RNTO " + target), sent.end());
    // Deleting first would leave a moment with no file at the target, and none at all if the
    // rename then failed.
    for (const auto& command : sent) EXPECT_FALSE(command.starts_with("DELE")) << command;
  }
}

TEST_F(FtpTransfer, GuardsComeBeforeTheLookup) {
  const std::string refusal = "Chemin distant refusé : un retour à la ligne dans un argument FTP permettrait "
                              "d'injecter une commande.";
  // No connection is called "nobody", so getting the path's refusal rather than the
  // unknown-connection error proves which check runs first. The next line shows that a lone line
  // feed is refused as well as CR LF.
  EXPECT_EQ(error_of(runtime_, download("nobody", "/a\r\nDELE /b", local_ / "a")), refusal);
  EXPECT_EQ(error_of(runtime_, upload("nobody", local_ / "a", "/a\nDELE /b")), refusal);
  EXPECT_EQ(error_of(runtime_, download("nobody", "/a", local_ / ".." / "a")),
            "Chemin refusé (composant « .. ») : " + (local_ / ".." / "a").string());
  // With two acceptable paths, the same unknown id now gets as far as the lookup and fails there.
  EXPECT_EQ(error_of(runtime_, download("nobody", "/a", local_ / "a")), "Connexion inconnue : nobody. Reconnecte-toi.");
  EXPECT_FALSE(registry_.contains("t1"));
  EXPECT_TRUE(events().empty());
}

}  // namespace
}  // namespace velmar::ftp::testing
