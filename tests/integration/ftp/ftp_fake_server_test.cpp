// Replies real servers will not give, from tests/servers/fake_ftpd.py.
#include "ftp_test_support.hpp"

namespace velmar::ftp::testing {
namespace {

using namespace std::chrono_literals;

class FtpFake : public FtpTest {
 protected:
  void SetUp() override {
    FtpTest::SetUp();
    if (IsSkipped()) return;
    if (env("VELMAR_FAKE_FTP_PORT").empty()) GTEST_SKIP() << "no fake FTP server: python3-pyftpdlib is missing";
  }
  FtpConnectParams as(const char* user, const char* password = "pw") {
    FtpConnectParams p = params(env_port("VELMAR_FAKE_FTP_PORT"), false);
    p.user = user;
    p.password = runtime::SecretText::copy_of(password);
    return p;
  }
};

TEST_F(FtpFake, DataGoesToTheControlPeerNeverToTheAddressNamed) {
  const std::string id = connect(as("foreign"));
  EXPECT_EQ(sync(runtime_, ftp_list_dir(pool_, id, "/")), Json::array());
  EXPECT_EQ(sync(runtime_, ftp_list_dir(pool_, id, "/")), Json::array());
  std::ifstream trap(env("VELMAR_FAKE_FTP_TRAP_LOG"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(trap), {}), "");
}

TEST_F(FtpFake, LoggedInByUserAloneAndAFolderOnSeveralLines) {
  const std::string id = connect(as("nopass", "never-sent"));
  EXPECT_TRUE(id.starts_with("ftp://nopass@127.0.0.1:")) << id;
  const std::string home = connect(as("multipwd"));
  EXPECT_EQ(sync(runtime_, ftp_home_dir(pool_, home)), Json("/"));
}

TEST_F(FtpFake, AListingWhoseDataNeverComesEndsAtTheLimit) {
  const std::string id = connect(as("slowlist"));
  // Logged in with the ordinary limits; the data's limit short from here, so the wait ends soon.
  FtpTimings timings;
  timings.data_idle = 2s;
  connection(id)->session().set_timings(timings);
  EXPECT_EQ(error_of(runtime_, ftp_list_dir(pool_, id, "/")),
            "VELMAR_ERR:read_dir\x1f/ : Connection error: no data within 2 s");
  // Broken: out of the pool and reported lost, so the next command asks for a new connection.
  ASSERT_TRUE(reported_lost(id));
  EXPECT_EQ(sync(runtime_, pool_.size()), 0u);
  EXPECT_EQ(error_of(runtime_, ftp_home_dir(pool_, id)), "Connexion inconnue : " + id + ". Reconnecte-toi.");
}

// A listing that never ends is given up at the cap with the SFTP listing's text, read no further, and the
// connection goes on: its replies are still in step.
TEST_F(FtpFake, AListingPastTheCapIsGivenUpAndTheConnectionGoesOn) {
  const std::string id = connect(as("hugelist"));
  EXPECT_EQ(error_of(runtime_, ftp_list_dir(pool_, id, "/")),
            "VELMAR_ERR:read_dir\x1f/ : Limit exceeded: dossier trop grand (plus de 1000000 entrées ou de 128 Mio de "
            "noms), liste abandonnée");
  EXPECT_EQ(sync(runtime_, ftp_home_dir(pool_, id)), Json("/"));
  EXPECT_EQ(sync(runtime_, pool_.size()), 1u);
  EXPECT_EQ(lost(), std::vector<std::string>{});
}

TEST_F(FtpFake, AGreetingPastTheLimitFailsTheConnectAndOneWithinItIsWaitedFor) {
  // The late listener greets 3 s after the connection.
  auto late = [this] {
    FtpConnectParams p = as("multipwd");
    p.port = env_port("VELMAR_FAKE_FTP_LATE_PORT");
    return p;
  };
  FtpTimings short_connect;
  short_connect.connect = 1s;
  FtpPool hasty(short_connect);
  EXPECT_EQ(error_of(runtime_, ftp_connect(hasty, runtime_.blocking_pool(), late(), {})),
            "VELMAR_ERR:connect\x1f" "Connection error: no greeting within 1 s");
  EXPECT_EQ(sync(runtime_, hasty.size()), 0u);
  const std::string id = connect(late());
  EXPECT_EQ(sync(runtime_, ftp_home_dir(pool_, id)), Json("/"));
}

// The server falls silent past the reply limit, then answers: the connection is closed and reported lost at the
// limit, its late reply is never taken for the answer to anything, and a new connection works.
TEST_F(FtpFake, AReplyPastTheLimitLosesTheConnectionAndOneWithinItIsRead) {
  // PWD is answered 3 s late.
  const std::string hasty = connect(as("slowpwd"));
  FtpTimings timings;
  timings.reply = 1s;
  connection(hasty)->session().set_timings(timings);
  EXPECT_EQ(error_of(runtime_, ftp_home_dir(pool_, hasty)),
            "Dossier d'arrivée introuvable : Connection error: no reply within 1 s");
  ASSERT_TRUE(reported_lost(hasty));
  EXPECT_EQ(error_of(runtime_, ftp_list_dir(pool_, hasty, "/")), "Connexion inconnue : " + hasty + ". Reconnecte-toi.");
  const std::string patient = connect(as("slowpwd"));
  EXPECT_EQ(sync(runtime_, ftp_home_dir(pool_, patient)), Json("/"));
  EXPECT_EQ(lost(), std::vector<std::string>{hasty});
}

TEST_F(FtpFake, ACannedListingOfEveryFormReadsAsItsEntries) {
  const std::string id = connect(as("cannedlist"));
  const Json listing = sync(runtime_, ftp_list_dir(pool_, id, "/"));
  struct Expected {
    const char* name;
    bool is_dir;
    std::uint64_t size;
  };
  // Folders first, then name bytes; ".", "..", "total", a device and a name with a slash give nothing.
  const std::vector<Expected> expected = {{"Dos Folder", true, 0}, {"unix dir", true, 4096}, {"cur", false, 7},
                                          {"dos.txt", false, 1234}, {"facts.txt", false, 12}, {"last", false, 5}};
  ASSERT_EQ(listing.size(), expected.size()) << listing.dump();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(listing[i]["name"], expected[i].name);
    EXPECT_EQ(listing[i]["is_dir"], expected[i].is_dir);
    EXPECT_EQ(listing[i]["size"], expected[i].size);
  }
  EXPECT_EQ(listing[4]["mode"], 0644);
}

}  // namespace
}  // namespace velmar::ftp::testing
