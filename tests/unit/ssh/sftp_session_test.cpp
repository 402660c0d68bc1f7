// The SFTP client against OpenSSH's own sftp-server, run in a temporary folder.
#include "ssh/sftp/sftp_file.hpp"
#include "ssh/sftp/sftp_session.hpp"
#include "sftp_test_transport.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>

namespace velmar::ssh::sftp {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The seed fixes the generator, so the same count and seed give the same bytes on each run. Each
// byte is the low eight bits of one 64-bit draw.
Bytes random_bytes(std::size_t count, unsigned seed) {
  std::mt19937_64 random(seed);
  Bytes bytes(count);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// An existing file is truncated first. The stream closes on return, so the bytes are handed to the
// system before the caller's next request to the server.
void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Fixture that gives each test its own folder, runtime, server transport and session. Members are
// destroyed in reverse order, so the runtime outlives the session and transport, and the folder
// goes last.
class SftpServerTest : public ::testing::Test {
 protected:
  // The transport gets the folder's path, and the first test shows that the server resolves "." to
  // it. The start of the session has to finish before a test sends a request.
  void SetUp() override {
    transport = std::make_shared<test::ServerTransport>(folder.path());
    session = run(SftpSession::start(transport));
  }
  // The fixture lets go of the session before the transport it was started on, while the runtime
  // still exists.
  void TearDown() override {
    session.reset();
    transport.reset();
  }

  // Turns a coroutine into a plain call for the test's thread. What the task throws comes out
  // here, which failure_of relies on.
  template <class T>
  T run(asio::awaitable<T> task) {
    return test::run_task(runtime, std::move(task));
  }
  // Expects the task to fail with an SftpError and returns it for closer checks. Other exception
  // types pass through and fail the test. If the task succeeds, the failure is recorded and a
  // substitute error is returned so the caller's expectations can still run.
  template <class T>
  SftpError failure_of(asio::awaitable<T> task) {
    try {
      run(std::move(task));
    } catch (const SftpError& error) {
      return error;
    }
    ADD_FAILURE() << "the request succeeded";
    return SftpError::unexpected_packet();
  }
  std::string at(const std::string& name) const { return (folder.path() / name).string(); }

  test::TempFolder folder;
  runtime::Runtime runtime{4, 1};
  std::shared_ptr<test::ServerTransport> transport;
  std::shared_ptr<SftpSession> session;
};

TEST_F(SftpServerTest, LearnsVersionExtensionsAndLimits) {
  EXPECT_EQ(session->version(), 3u);
  const SftpExtensions& offered = session->extensions();
  EXPECT_TRUE(offered.posix_rename && offered.statvfs && offered.hardlink && offered.fsync && offered.expand_path &&
              offered.limits);
  // 256 KiB is 262144 bytes. The read and write limits are 1024 lower, 261120, which keeps a full
  // block of data and its packet fields within one packet.
  EXPECT_EQ(session->server_limits().max_packet_length, 256u * 1024);
  EXPECT_EQ(session->server_limits().max_read_length, 256u * 1024 - 1024);
  EXPECT_EQ(session->server_limits().max_write_length, 256u * 1024 - 1024);
  EXPECT_GT(session->server_limits().max_open_handles, 0u);
  // These are the values the session works with, and here they equal the ones the server
  // announced.
  EXPECT_EQ(session->max_packet_length(), 256u * 1024);
  EXPECT_EQ(session->max_read_length(), 256u * 1024 - 1024);
  EXPECT_EQ(session->max_write_length(), 256u * 1024 - 1024);

  EXPECT_EQ(run(session->realpath(".")), folder.path().string());
  // The path "sub/../sub" passes through the folder, so it has to exist before the server can
  // resolve it.
  fs::create_directory(folder.path() / "sub");
  EXPECT_EQ(run(session->realpath("sub/../sub")), at("sub"));
  EXPECT_EQ(run(session->expand_path(".")), folder.path().string());
}

TEST_F(SftpServerTest, ListsAWholeFolderWithRawNames) {
  std::set<std::string> expected;
  for (int i = 0; i < 450; ++i) expected.insert(fmt::format("file-{:04}", i));  // several READDIR batches
  // Names are bytes, not text: "\xff\xfe" is not valid UTF-8, and tabs, newlines and leading
  // blanks are legal. Recoding or trimming a name would make the sets differ.
  for (std::string odd : {"tab\there", "new\nline", "back\\slash", "\xff\xfe", "\xc3\xa9t\xc3\xa9", " lead"}) {
    expected.insert(odd);
  }
  for (const std::string& name : expected) write_file(folder.path() / name, Bytes{'x', 'y'});
  fs::create_directory(folder.path() / "sub");
  expected.insert("sub");
  fs::create_directory(folder.path() / "empty");
  expected.insert("empty");

  std::vector<SftpName> entries = run(session->read_dir(folder.path().string()));
  std::set<std::string> listed;
  for (const SftpName& entry : entries) {
    listed.insert(entry.filename);
    // Only plain files have a known size, the two bytes written above; what a folder reports
    // depends on the file system.
    bool folder_entry = entry.filename == "sub" || entry.filename == "empty";
    EXPECT_EQ(entry.attrs.is_dir(), folder_entry) << entry.filename;
    if (!folder_entry) {
      EXPECT_EQ(entry.attrs.size, 2u) << entry.filename;
    }
    EXPECT_TRUE(entry.attrs.times.has_value());
  }
  EXPECT_EQ(listed, expected);
  // The set hides repeated names, so the count is compared as well: 450 numbered files, 6 odd
  // names and 2 folders make 458.
  EXPECT_EQ(entries.size(), expected.size()) << "no entry twice, no \".\" or \"..\"";

  EXPECT_TRUE(run(session->read_dir(at("empty"))).empty());
  EXPECT_EQ(failure_of(session->read_dir(at("missing"))).description(), "No such file: No such file");
  // The path exists but is a plain file, so opening it as a folder has to fail with the server's
  // status.
  EXPECT_EQ(failure_of(session->read_dir(at("file-0001"))).kind(), SftpErrorKind::status);
}

TEST_F(SftpServerTest, StatFollowsLinksAndLstatDoesNot) {
  fs::create_directory(folder.path() / "dir");
  // The target is stored as the relative text "dir", so readlink below must return just that and
  // not a resolved path.
  fs::create_directory_symlink("dir", folder.path() / "link");
  write_file(folder.path() / "plain", Bytes(1234, 'a'));

  SftpAttributes followed = run(session->stat(at("link")));
  EXPECT_TRUE(followed.is_dir());
  SftpAttributes link = run(session->lstat(at("link")));
  ASSERT_TRUE(link.permissions.has_value());
  // The mask 0170000 keeps the POSIX file type bits: 0120000 is a symbolic link, and 0100000,
  // checked further down, a regular file. The permission bits are left out of the comparison.
  EXPECT_EQ(*link.permissions & 0170000, 0120000u);
  EXPECT_FALSE(link.is_dir());
  EXPECT_EQ(run(session->readlink(at("link"))), "dir");

  SftpAttributes plain = run(session->stat(at("plain")));
  EXPECT_EQ(plain.size, 1234u);
  EXPECT_EQ(*plain.permissions & 0170000, 0100000u);
  struct stat on_disk {};
  ASSERT_EQ(::stat((folder.path() / "plain").c_str(), &on_disk), 0);
  // Version 3 of the protocol carries times as 32-bit seconds, so the disk's wider value is
  // narrowed before comparing.
  EXPECT_EQ(plain.times->mtime, static_cast<std::uint32_t>(on_disk.st_mtime));

  // The target comes first and the new link second. With the two swapped on the wire, the server
  // would try to create "plain", which already exists.
  run(session->symlink("plain", at("made")));
  EXPECT_EQ(fs::read_symlink(folder.path() / "made"), "plain");

  SftpError missing = failure_of(session->stat(at("nothing")));
  EXPECT_EQ(missing.kind(), SftpErrorKind::status);
  EXPECT_EQ(missing.status_code(), kStatusNoSuchFile);
  EXPECT_EQ(missing.description(), "No such file: No such file");
  EXPECT_EQ(failure_of(session->lstat(at("nothing"))).description(), "No such file: No such file");
}

TEST_F(SftpServerTest, ChangesTheTree) {
  run(session->mkdir(at("new")));
  EXPECT_TRUE(fs::is_directory(folder.path() / "new"));
  EXPECT_EQ(failure_of(session->mkdir(at("new"))).kind(), SftpErrorKind::status);
  write_file(folder.path() / "new" / "inside", Bytes{1});
  // The file written just before keeps the folder from being removed; once it is deleted, the same
  // rmdir succeeds.
  EXPECT_EQ(failure_of(session->rmdir(at("new"))).kind(), SftpErrorKind::status) << "not empty";
  run(session->remove(at("new/inside")));
  EXPECT_FALSE(fs::exists(folder.path() / "new" / "inside"));
  run(session->rmdir(at("new")));
  EXPECT_FALSE(fs::exists(folder.path() / "new"));
  EXPECT_EQ(failure_of(session->remove(at("new"))).description(), "No such file: No such file");

  write_file(folder.path() / "a", Bytes{'a'});
  write_file(folder.path() / "b", Bytes{'b'});
  run(session->rename(at("a"), at("c")));
  EXPECT_EQ(read_file(folder.path() / "c"), Bytes{'a'});
  // At this point both names exist, c with 'a' and b with 'b'. A refused rename must leave b's
  // content alone.
  EXPECT_EQ(failure_of(session->rename(at("c"), at("b"))).kind(), SftpErrorKind::status) << "plain RENAME keeps b";
  EXPECT_EQ(read_file(folder.path() / "b"), Bytes{'b'});
  // The extension has the semantics of POSIX rename, so the existing b is replaced and c
  // disappears.
  run(session->posix_rename(at("c"), at("b")));
  EXPECT_EQ(read_file(folder.path() / "b"), Bytes{'a'});
  EXPECT_FALSE(fs::exists(folder.path() / "c"));
  run(session->hardlink(at("b"), at("second")));
  // Compares device and inode, so a copy with equal bytes would not pass as a hard link.
  EXPECT_TRUE(fs::equivalent(folder.path() / "b", folder.path() / "second"));
}

TEST_F(SftpServerTest, OpenHonoursItsFlags) {
  write_file(folder.path() / "taken", Bytes{1, 2, 3});
  SftpError exclusive = failure_of(session->open(at("taken"), kOpenWrite | kOpenCreate | kOpenExclusive));
  EXPECT_EQ(exclusive.kind(), SftpErrorKind::status);
  // Version 3 has no status code for a file that already exists, so the server answers with the
  // general failure.
  EXPECT_EQ(exclusive.status_code(), kStatusFailure);
  EXPECT_EQ(read_file(folder.path() / "taken"), (Bytes{1, 2, 3}));

  SftpAttributes mode;
  // The mode travels with the open request and is subject to the server's umask. A umask of 022
  // takes nothing from 0640, so the exact value can be expected.
  mode.permissions = 0640;
  std::string fresh = run(session->open(at("fresh"), kOpenWrite | kOpenCreate | kOpenExclusive, mode));
  run(session->close(fresh));
  EXPECT_EQ(fs::status(folder.path() / "fresh").permissions() & fs::perms::all, static_cast<fs::perms>(0640));

  // Without the exclusive flag the existing file is opened, and truncation takes its three bytes
  // to zero.
  std::string emptied = run(session->open(at("taken"), kOpenWrite | kOpenCreate | kOpenTruncate));
  run(session->close(emptied));
  EXPECT_EQ(fs::file_size(folder.path() / "taken"), 0u);

  EXPECT_EQ(failure_of(session->open(at("absent"), kOpenRead)).description(), "No such file: No such file");
  // A handle the server never issued gets a status reply; the session itself goes on.
  EXPECT_EQ(failure_of(session->close("not-a-handle")).kind(), SftpErrorKind::status);
}

TEST_F(SftpServerTest, WritesMoreThanTheLimitAsSeveralPackets) {
  // One byte over 1 MiB, 1048577 in all: four full pieces cover 1044480 bytes and the fifth
  // carries the last 4097.
  Bytes content = random_bytes(1024 * 1024 + 1, 7);
  {
    SftpFile file = run(open_file(session, at("big"), kOpenWrite | kOpenCreate | kOpenTruncate));
    run(session->write(file.handle(), 0, content));
    // The close is awaited so the server is done with the file before it is read from disk.
    run(file.close());
  }
  EXPECT_EQ(read_file(folder.path() / "big"), content);
  // The count belongs to the transport and grows with later writes, so it is checked before the
  // patch below.
  EXPECT_EQ(transport->write_packets(), 5u) << "1 MiB + 1 in pieces of 261120 bytes";
  EXPECT_LE(transport->largest_packet(), session->max_packet_length());

  // A write in the middle replaces just its range.
  Bytes patch(300000, 0xab);
  // Opened without truncation, so the bytes outside the patch stay. At 300000 bytes the patch is
  // also over the limit: 261120 bytes go to offset 1000 and the other 38880 to offset 262120.
  std::string handle = run(session->open(at("big"), kOpenWrite));
  run(session->write(handle, 1000, patch));
  run(session->close(handle));
  std::copy(patch.begin(), patch.end(), content.begin() + 1000);
  EXPECT_EQ(read_file(folder.path() / "big"), content);

  std::string reader = run(session->open(at("big"), kOpenRead));
  // Caught as SftpWriteError because the test needs the acknowledged count, while failure_of hands
  // back an SftpError.
  SftpWriteError refused = [&] {
    try {
      run(session->write(reader, 0, patch));
    } catch (const SftpWriteError& error) {
      return error;
    }
    ADD_FAILURE() << "a write through a read-only handle succeeded";
    return SftpWriteError(SftpError::timeout(), 1);
  }();
  EXPECT_EQ(refused.kind(), SftpErrorKind::status);
  // The patch needs two packets and the server accepts neither, so no byte counts as written.
  EXPECT_EQ(refused.acknowledged(), 0u);
  session->close_no_wait(reader);
}

TEST_F(SftpServerTest, ReadsRangesWithManyRequestsInFlight) {
  // With at most 261120 bytes per READ, the 5243003 bytes take at least 21 requests. The extra 123
  // bytes keep the size off a round boundary.
  Bytes content = random_bytes(5 * 1024 * 1024 + 123, 11);
  write_file(folder.path() / "data", content);
  std::string handle = run(session->open(at("data"), kOpenRead));

  EXPECT_EQ(run(session->read_range(handle, 0, content.size())), content);
  // Starts at an offset that is no multiple of the read size, so pieces have to be placed relative
  // to the start of the range.
  Bytes slice(content.begin() + 1000, content.begin() + 1000 + 3 * 1024 * 1024);
  EXPECT_EQ(run(session->read_range(handle, 1000, slice.size())), slice);
  Bytes tail(content.end() - 10, content.end());
  EXPECT_EQ(run(session->read_range(handle, content.size() - 10, 100000)), tail) << "short where the file ends";
  // A range that starts exactly at the end of the file gives an empty result, not an error.
  EXPECT_TRUE(run(session->read_range(handle, content.size(), 4096)).empty());
  EXPECT_TRUE(run(session->read_range(handle, 0, 0)).empty());

  // Unlike read_range, read does not go on to fetch the rest. The 10 MiB asked for and the file
  // itself both exceed the limit, so the limit decides the length.
  Bytes one = run(session->read(handle, 0, 10 * 1024 * 1024));
  EXPECT_EQ(one.size(), session->max_read_length()) << "never more than the limit per READ";
  EXPECT_TRUE(std::equal(one.begin(), one.end(), content.begin()));
  EXPECT_TRUE(run(session->read(handle, content.size(), 100)).empty()) << "end of file";
  run(session->close(handle));
}

TEST_F(SftpServerTest, ServesConcurrentRequestsFromManyCoroutines) {
  constexpr int kTasks = 12;
  std::vector<Bytes> contents;
  for (int i = 0; i < kTasks; ++i) {
    // Sizes and seeds differ per task, so a reply delivered to the wrong coroutine shows up as a
    // wrong size or wrong bytes. Each file is over 261120 bytes and needs more than one READ.
    contents.push_back(random_bytes(300000 + i * 1000, 100 + i));
    write_file(folder.path() / fmt::format("in-{}", i), contents.back());
  }
  // The coroutines use this closure and, through it, contents by reference, so both have to live
  // until the last one ends.
  auto task = [&](int i) -> asio::awaitable<void> {
    std::string name = at(fmt::format("in-{}", i));
    for (int round = 0; round < 20; ++round) {
      SftpAttributes attrs = co_await session->stat(name);
      // Thrown instead of recorded, so the error ends this coroutine and reaches the test's thread
      // through the future.
      if (attrs.size != contents[i].size()) throw std::runtime_error("wrong size for " + name);
    }
    SftpFile in = co_await open_file(session, name, kOpenRead);
    // Asks for 5000 bytes past the end, so the result must stop at the file's real length.
    Bytes read = co_await session->read_range(in.handle(), 0, contents[i].size() + 5000);
    if (read != contents[i]) throw std::runtime_error("wrong bytes from " + name);
    SftpFile out = co_await open_file(session, at(fmt::format("out-{}", i)), kOpenWrite | kOpenCreate);
    co_await session->write(out.handle(), 0, read);
    co_await out.close();
  };
  std::vector<std::future<void>> running;
  // All twelve are started before the first is waited for, so their requests overlap on the one
  // session.
  for (int i = 0; i < kTasks; ++i) running.push_back(asio::co_spawn(runtime.executor(), task(i), asio::use_future));
  for (auto& done : running) {
    // The bounded wait comes before get, which would block for good if a reply were lost.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    done.get();
  }
  for (int i = 0; i < kTasks; ++i) EXPECT_EQ(read_file(folder.path() / fmt::format("out-{}", i)), contents[i]);
}

TEST_F(SftpServerTest, FlushesSetsAttributesAndMeasuresTheDisk) {
  std::string handle = run(session->open(at("f"), kOpenWrite | kOpenCreate));
  run(session->write(handle, 0, Bytes(100, 'z')));
  run(session->fsync(handle));
  SftpAttributes mode;
  // Only the permissions are set; the size read back next shows that the 100 bytes are untouched.
  mode.permissions = 0600;
  run(session->fsetstat(handle, mode));
  EXPECT_EQ(run(session->fstat(handle)).size, 100u);
  run(session->close(handle));
  EXPECT_EQ(fs::status(folder.path() / "f").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  SftpAttributes times;
  // Access time first, then modification time; the two values differ so that swapped fields would
  // be noticed.
  times.times = SftpTimes{1000000000, 1234567890};
  run(session->setstat(at("f"), times));
  EXPECT_EQ(run(session->stat(at("f"))).times->mtime, 1234567890u);
  SftpAttributes shorter;
  // Setting a size cuts the file, here from 100 bytes to 10.
  shorter.size = 10;
  run(session->setstat(at("f"), shorter));
  EXPECT_EQ(fs::file_size(folder.path() / "f"), 10u);

  struct statvfs expected {};
  ASSERT_EQ(::statvfs(folder.path().c_str(), &expected), 0);
  SftpFsStats stats = run(session->statvfs(folder.path().string()));
  // The fields compared here do not change as files come and go; free space could move between the
  // two calls.
  EXPECT_EQ(stats.block_size, expected.f_bsize);
  EXPECT_EQ(stats.blocks, expected.f_blocks);
  EXPECT_EQ(stats.max_name_length, expected.f_namemax);
}

TEST_F(SftpServerTest, ADroppedServerFailsPendingAndLaterRequests) {
  Bytes content = random_bytes(8 * 1024 * 1024, 3);
  write_file(folder.path() / "large", content);
  std::string handle = run(session->open(at("large"), kOpenRead));
  std::vector<std::future<Bytes>> reads;
  // Each of the four reads wants the whole 8 MiB, at least 33 requests, and none is awaited before
  // the server is killed.
  for (int i = 0; i < 4; ++i) {
    reads.push_back(
        asio::co_spawn(runtime.executor(), session->read_range(handle, 0, content.size()), asio::use_future));
  }
  transport->kill_server();
  // The reason depends on the moment: end of stream, reset, or a send refused first.
  const std::string lost = "I/O: connexion SFTP fermée";
  // A request made after the loss must fail too, rather than wait for an answer that cannot come.
  SftpError later = failure_of(session->stat(at("large")));
  EXPECT_EQ(later.kind(), SftpErrorKind::io);
  EXPECT_TRUE(later.description().starts_with(lost)) << later.description();
  int failed = 0;
  for (auto& read : reads) {
    // Pending reads have to be completed with an error once the connection is gone; one left
    // waiting would run into this limit.
    ASSERT_EQ(read.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    try {
      EXPECT_EQ(read.get(), content) << "finished before the server died";
    } catch (const SftpError& error) {
      failed += 1;
      EXPECT_EQ(error.kind(), SftpErrorKind::io);
      EXPECT_TRUE(error.description().starts_with(lost)) << error.description();
    }
  }
  EXPECT_GT(failed, 0) << "32 MiB cannot all have come before the kill";
  EXPECT_TRUE(session->closed());
  session->close_no_wait(handle);  // harmless once closed
}

}  // namespace
}  // namespace velmar::ssh::sftp
