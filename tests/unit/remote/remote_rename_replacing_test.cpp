// The replacing rename against OpenSSH's own sftp-server, which refuses a
// plain RENAME onto an existing file: once as it is (posix-rename offered),
// once with posix-rename hidden from the session's view.
#include "remote/remote_file_commands.hpp"
#include "ssh/sftp/sftp_packet.hpp"
#include "ssh/sftp/sftp_session.hpp"
#include "sftp_test_transport.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace velmar::remote {
namespace {

namespace fs = std::filesystem;
namespace sftp = ssh::sftp;

// Passes the server's bytes on, but drops posix-rename@openssh.com from its
// VERSION reply, as a server without that extension would send it.
class WithoutPosixRename final : public sftp::SftpTransport,
                                 public sftp::SftpTransportSink,
                                 public std::enable_shared_from_this<WithoutPosixRename> {
 public:
  // The inner transport is held weakly: the test owns it, so it is never destroyed on its own reader thread.
  explicit WithoutPosixRename(const std::shared_ptr<sftp::SftpTransport>& inner) : inner_(inner) {}

  void start(std::weak_ptr<sftp::SftpTransportSink> sink) override {
    sink_ = std::move(sink);
    if (auto inner = inner_.lock()) inner->start(weak_from_this());
  }
  bool send(std::vector<std::uint8_t> bytes) override {
    auto inner = inner_.lock();
    return inner && inner->send(std::move(bytes));
  }
  void close() override {
    if (auto inner = inner_.lock()) inner->close();
  }

  void on_bytes(std::span<const std::uint8_t> bytes) override {
    auto sink = sink_.lock();
    if (!sink) return;
    if (version_seen_) {
      sink->on_bytes(bytes);
      return;
    }
    held_.insert(held_.end(), bytes.begin(), bytes.end());
    if (held_.size() < 4) return;
    const std::size_t length = (std::size_t{held_[0]} << 24) | (std::size_t{held_[1]} << 16) |
                               (std::size_t{held_[2]} << 8) | std::size_t{held_[3]};
    if (held_.size() < 4 + length) return;
    version_seen_ = true;
    std::vector<std::uint8_t> rest(held_.begin() + static_cast<std::ptrdiff_t>(4 + length), held_.end());
    sink->on_bytes(filtered_version(std::span(held_).subspan(0, 4 + length)));
    if (!rest.empty()) sink->on_bytes(rest);
    held_.clear();
  }
  void on_closed(const std::string& reason) override {
    if (auto sink = sink_.lock()) sink->on_closed(reason);
  }

 private:
  static std::vector<std::uint8_t> filtered_version(std::span<const std::uint8_t> packet) {
    // length, type, version, then name and revision strings to the end.
    std::size_t at = 9;
    auto string_at = [&] {
      const std::size_t size = (std::size_t{packet[at]} << 24) | (std::size_t{packet[at + 1]} << 16) |
                               (std::size_t{packet[at + 2]} << 8) | std::size_t{packet[at + 3]};
      std::string value(reinterpret_cast<const char*>(packet.data() + at + 4), size);
      at += 4 + size;
      return value;
    };
    std::vector<std::pair<std::string, std::string>> kept;
    while (at < packet.size()) {
      std::string name = string_at();
      std::string revision = string_at();
      if (name != "posix-rename@openssh.com") kept.emplace_back(std::move(name), std::move(revision));
    }
    return test::version_packet(kept);
  }

  std::weak_ptr<sftp::SftpTransport> inner_;
  std::weak_ptr<sftp::SftpTransportSink> sink_;
  std::vector<std::uint8_t> held_;
  bool version_seen_ = false;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every name in the folder, so that a set-aside file left behind shows.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.insert(item.path().filename().string());
  return names;
}

class RenameReplacingTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    server = std::make_shared<test::ServerTransport>(folder.path());
    if (GetParam()) {
      transport = server;
    } else {
      transport = std::make_shared<WithoutPosixRename>(server);
    }
    session = test::run_task(runtime, sftp::SftpSession::start(transport));
    ASSERT_EQ(session->extensions().posix_rename, GetParam());
  }
  // The server transport is released last, here: were the wrapper's reference the last one, it could go on the
  // server's reader thread (inside a callback), whose destructor would then join itself.
  void TearDown() override {
    session.reset();
    transport.reset();
    server.reset();
  }

  void rename(const std::string& from, const std::string& to) {
    test::run_task(runtime, rename_replacing(*session, at(from), at(to)));
  }
  std::string failure_of(const std::string& from, const std::string& to) {
    try {
      rename(from, to);
    } catch (const sftp::SftpError& error) {
      return error.description();
    }
    return "<no error>";
  }
  std::string at(const std::string& name) const { return (folder.path() / name).string(); }

  test::TempFolder folder;
  runtime::Runtime runtime{4, 1};
  std::shared_ptr<test::ServerTransport> server;
  std::shared_ptr<sftp::SftpTransport> transport;
  std::shared_ptr<sftp::SftpSession> session;
};

TEST_P(RenameReplacingTest, ReplacesAnExistingFileAndLeavesNothingBehind) {
  fs::create_directory(folder.path() / "sub");
  write_file(folder.path() / "new.txt", "incoming");
  write_file(folder.path() / "sub" / "new.txt", "replaced");
  rename("new.txt", "sub/new.txt");
  EXPECT_EQ(read_file(folder.path() / "sub" / "new.txt"), "incoming");
  EXPECT_EQ(names_in(folder.path()), std::set<std::string>{"sub"});
  EXPECT_EQ(names_in(folder.path() / "sub"), std::set<std::string>{"new.txt"});
}

TEST_P(RenameReplacingTest, MovesToAFreeNameLikeAPlainRename) {
  write_file(folder.path() / "a", "a");
  rename("a", "b");
  EXPECT_EQ(read_file(folder.path() / "b"), "a");
  EXPECT_EQ(names_in(folder.path()), std::set<std::string>{"b"});
}

TEST_P(RenameReplacingTest, AFailedMoveKeepsTheTargetWhereItWas) {
  write_file(folder.path() / "kept", "precious");
  EXPECT_EQ(failure_of("missing", "kept"), "No such file: No such file");
  EXPECT_EQ(read_file(folder.path() / "kept"), "precious");
  EXPECT_EQ(names_in(folder.path()), std::set<std::string>{"kept"});
}

TEST_P(RenameReplacingTest, NeverSwallowsAFolder) {
  write_file(folder.path() / "file", "f");
  fs::create_directory(folder.path() / "folder");
  write_file(folder.path() / "folder" / "inside", "i");
  EXPECT_NE(failure_of("file", "folder"), "<no error>");
  EXPECT_EQ(read_file(folder.path() / "folder" / "inside"), "i");
  EXPECT_EQ(read_file(folder.path() / "file"), "f");
}

INSTANTIATE_TEST_SUITE_P(Server, RenameReplacingTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithPosixRename" : "WithoutPosixRename"; });

}  // namespace
}  // namespace velmar::remote
