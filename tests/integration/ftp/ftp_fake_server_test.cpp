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
  EXPECT_EQ(error_of(runtime_, ftp_home_dir(pool_, id)),
            "Dossier d'arrivée introuvable : Connection error: no data within 2 s");
  EXPECT_EQ(sync(runtime_, pool_.size()), 1u);  // broken, yet pooled until the NOOP check drops it
}

}  // namespace
}  // namespace velmar::ftp::testing
