// The FTP commands against the harness's real servers: vsftpd plain and with explicit TLS, ProFTPD with explicit TLS.
#include "ftp_test_support.hpp"

#include "runtime/command_error.hpp"
#include "runtime/connection_number.hpp"

#include <sstream>

namespace velmar::ftp::testing {
namespace {

// Starts with a space because each expectation puts the refused item in front: "Hôte", "Chemin" or
// "Mot de passe".
const std::string kLineBreakRefusal = " refusé : un retour à la ligne dans un argument FTP permettrait d'injecter une commande.";

// Builds a table of connection attempts that must all fail, then checks how each error starts and
// which words it holds. The starts pin down the stage that failed: connecting, TLS negotiation,
// login, or the argument guard before any of them.
TEST_F(FtpTest, ConnectFailuresAnswerTheirOwnTexts) {
  struct Case {
    const char* what;
    FtpConnectParams params;
    std::string starts_with;
    std::string holds;
  };
  auto wrong_password = params(plain_port(), false);
  wrong_password.password = runtime::SecretText::copy_of("not-the-password");
  // The case counts on no service listening at port 1.
  auto nothing_listens = params(1, false);
  auto tls_on_plain = params(plain_port(), true);
  auto untrusted = params(env_port("VELMAR_FTP_TLS_SELF_SIGNED_PORT"), true, "localhost");
  auto other_name = params(env_port("VELMAR_FTP_TLS_OTHER_NAME_PORT"), true, "localhost");
  auto other_address = params(env_port("VELMAR_FTP_TLS_OTHER_NAME_PORT"), true);
  auto plain_on_tls = params(tls_port(), false);
  auto bad_host = params(plain_port(), false, "127.0.0.1\r");
  // The host and the user each carry a line break, so the error shows which guard runs first. The
  // .invalid domain is reserved and never resolves.
  auto bad_user = params(plain_port(), false, "nowhere.invalid\n");
  bad_user.user = "u\nPASS x";
  std::vector<Case> cases;
  cases.push_back({"wrong password", std::move(wrong_password), "VELMAR_ERR:auth\x1fInvalid response: [530] 530 ", ""});
  // The literal is split because C is a hex digit: written as one, \x1fC would be read as a single
  // longer escape.
  cases.push_back({"nothing listens", std::move(nothing_listens), "VELMAR_ERR:connect\x1f" "Connection error: ", ""});
  // Only the first digit of the reply code is pinned, so any 5xx refusal of AUTH fits.
  cases.push_back({"AUTH refused: no plain fallback", std::move(tls_on_plain),
                   "Négociation TLS impossible : Invalid response: [5", ""});
  cases.push_back({"self-signed certificate", std::move(untrusted), "Négociation TLS impossible : Secure error: ",
                   "certificate verify failed"});
  cases.push_back({"certificate for another name", std::move(other_name),
                   "Négociation TLS impossible : Secure error: ", "hostname mismatch"});
  cases.push_back({"certificate without our address", std::move(other_address),
                   "Négociation TLS impossible : Secure error: ", "IP address mismatch"});
  cases.push_back({"a TLS server refuses a plain login", std::move(plain_on_tls),
                   "VELMAR_ERR:auth\x1fInvalid response: [530] 530 Non-anonymous sessions must use encryption.", ""});
  cases.push_back({"line break in the host, before any lookup", std::move(bad_host), "Hôte" + kLineBreakRefusal, ""});
  cases.push_back({"host and user both bad: the host is named", std::move(bad_user), "Hôte" + kLineBreakRefusal, ""});
  // ProFTPD is optional in the harness, so its cases join only when it runs. It refuses a plain
  // login with 550 where the other TLS server answers 530.
  if (server_runs(kProftpdTls)) {
    auto proftpd_password = params(env_port(kProftpdTls.port_variable), true);
    proftpd_password.password = runtime::SecretText::copy_of("not-the-password");
    cases.push_back({"ProFTPD: wrong password", std::move(proftpd_password),
                     "VELMAR_ERR:auth\x1fInvalid response: [530] 530 ", ""});
    cases.push_back({"ProFTPD refuses a plain login", params(env_port(kProftpdTls.port_variable), false),
                     "VELMAR_ERR:auth\x1fInvalid response: [550] 550 ", "SSL/TLS required"});
  }
  // The parameters are moved out of the case, which is why the reference is not const and each
  // case can run only once.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string error = connect_error(std::move(c.params));
    EXPECT_TRUE(error.starts_with(c.starts_with)) << error;
    EXPECT_NE(error.find(c.holds), std::string::npos) << error;
  }
  // No failed attempt may leave an entry in the pool.
  EXPECT_EQ(sync(runtime_, pool_.size()), 0u);
}

TEST_F(FtpTest, IdsFollowSecureAndShareTheCounterWithSsh) {
  const std::string user = env("VELMAR_FTP_USER");
  const std::string first = connect(params(plain_port(), false));
  const std::string prefix = "ftp://" + user + "@127.0.0.1:" + std::to_string(plain_port()) + "#";
  ASSERT_TRUE(first.starts_with(prefix)) << first;
  const std::uint64_t number = std::stoull(first.substr(prefix.size()));
  // A failed attempt takes no number; an SSH connect takes the next one from the same counter.
  auto wrong = params(plain_port(), false);
  wrong.password = runtime::SecretText::copy_of("wrong");
  EXPECT_FALSE(connect_error(std::move(wrong)).empty());
  EXPECT_EQ(runtime::next_connection_number(), number + 1);
  const std::string secure = connect(params(tls_port(), true));
  EXPECT_EQ(secure, "ftps://" + user + "@127.0.0.1:" + std::to_string(tls_port()) + "#" + std::to_string(number + 2));
  EXPECT_EQ(sync(runtime_, pool_.size()), 2u);
}

// Most inputs carry two faults at once, such as an unknown id with a bad path, so the error that
// comes back tells which check ran first.
TEST_F(FtpTest, GuardsComeBeforeTheLookupAndThePasswordOneBeforeUser) {
  const std::string id = connect(params(plain_port(), false));
  const std::string unknown = "ftp://nobody@127.0.0.1:21#999999";
  const std::string refused = "Chemin" + kLineBreakRefusal;
  struct Case {
    const char* what;
    std::string error;
    std::string expected;
  };
  // The calls run while this list is being built; the loop below only compares texts. Strings with
  // a NUL are given an explicit length, since a plain literal would be cut at the NUL. The last
  // case turns the scheme into capitals to show that ids are matched by exact case.
  const std::vector<Case> cases = {
      {"guard before lookup", error_of(runtime_, ftp_list_dir(pool_, unknown, "/a\n")), refused},
      {"from before to", error_of(runtime_, ftp_rename(pool_, id, "/a\r", std::string("/b\0", 3))), refused},
      {"to alone", error_of(runtime_, ftp_rename(pool_, id, "/a", "/b\n")), refused},
      {"NUL before lookup", error_of(runtime_, ftp_remove(pool_, unknown, std::string("/a\0b", 4), false)),
       "Chemin refusé : un caractère nul dans un argument FTP couperait la commande."},
      {"empty removal path", error_of(runtime_, ftp_remove_all(pool_, id, "")), "Chemin vide : suppression refusée."},
      {"unknown id", error_of(runtime_, ftp_mkdir(pool_, unknown, "/a")),
       "Connexion inconnue : " + unknown + ". Reconnecte-toi."},
      {"id in another case", error_of(runtime_, ftp_home_dir(pool_, "FTP" + id.substr(3))),
       "Connexion inconnue : FTP" + id.substr(3) + ". Reconnecte-toi."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error, c.expected) << c.what;

  // A password refusal comes once the connection is up, and before USER: the session never logs in.
  auto bad_password = params(plain_port(), false);
  bad_password.password = runtime::SecretText::copy_of("pw\nDELE x");
  EXPECT_EQ(connect_error(std::move(bad_password)), "Mot de passe" + kLineBreakRefusal);
  // Only the first connection counts: the one refused for its password never entered the pool.
  EXPECT_EQ(sync(runtime_, pool_.size()), 1u);
}

// One real server per case; a server the harness does not run is skipped.
class FtpOnEachServer : public FtpTest, public ::testing::WithParamInterface<FtpServer> {
 protected:
  void SetUp() override {
    FtpTest::SetUp();
    // The base SetUp may have skipped the test already, in which case the server is not looked at.
    if (!IsSkipped() && !server_runs(GetParam())) GTEST_SKIP() << GetParam().name << " does not run in this harness";
  }
  std::string connect_here(std::string host = "127.0.0.1") {
    return connect(params(env_port(GetParam().port_variable), GetParam().secure, std::move(host)));
  }
};

// GoogleTest wants unique names made of letters, digits and underscores. Any tag other than the
// first two falls through to ProftpdTls, so a further server needs its own branch to avoid a
// duplicate name.
std::string server_case_name(const ::testing::TestParamInfo<FtpServer>& info) {
  const std::string tag = info.param.tag;
  return tag == "plain" ? "Plain" : tag == "tls" ? "Tls" : "ProftpdTls";
}

using FtpBrowse = FtpOnEachServer;

// Walks one folder through its life over a single connection. Files are planted and results
// checked directly on the server's disk, so the commands are not merely compared with each other.
// The steps build on one another: a rename or removal sets up the state the next expectation
// needs.
TEST_P(FtpBrowse, ListsCreatesRenamesAndRemoves) {
  const std::string id = connect_here();
  EXPECT_EQ(sync(runtime_, ftp_home_dir(pool_, id)).get<std::string>(), "/");

  const std::string base = folder_;
  make_file(base + "/b.txt", "hello");
  make_file(base + "/.hidden");
  EXPECT_EQ(sync(runtime_, ftp_mkdir(pool_, id, base + "/Sub")), Json(nullptr));
  EXPECT_TRUE(fs::is_directory(disk(base + "/Sub")));
  const std::string exists = error_of(runtime_, ftp_mkdir(pool_, id, base + "/Sub"));
  EXPECT_TRUE(exists.starts_with("VELMAR_ERR:mkdir\x1f" + base + "/Sub : Invalid response: [550] ")) << exists;

  // The folder is expected ahead of the files, and the dot file is listed like the others.
  Json listing = sync(runtime_, ftp_list_dir(pool_, id, base));
  ASSERT_EQ(listing.size(), 3u) << listing.dump();
  EXPECT_EQ(listing[0]["name"], "Sub");
  EXPECT_EQ(listing[0]["is_dir"], true);
  EXPECT_EQ(listing[1]["name"], ".hidden");
  EXPECT_EQ(listing[2]["name"], "b.txt");
  EXPECT_EQ(listing[2]["size"], 5);
  // Octal, so the JSON number is 420.
  EXPECT_EQ(listing[2]["mode"], 0644);
  EXPECT_FALSE(listing[2].contains("owner"));
  EXPECT_EQ(sync(runtime_, ftp_list_dir(pool_, id, base + "/Sub")), Json::array());

  // The move also fills Sub, which the refused folder removal below depends on.
  EXPECT_EQ(sync(runtime_, ftp_rename(pool_, id, base + "/b.txt", base + "/Sub/c.txt")), Json(nullptr));
  EXPECT_TRUE(fs::exists(disk(base + "/Sub/c.txt")));
  const std::string missing = error_of(runtime_, ftp_rename(pool_, id, base + "/gone", base + "/x"));
  EXPECT_TRUE(missing.starts_with("VELMAR_ERR:rename\x1f" + base + "/gone : Invalid response: [550] ")) << missing;

  const std::string full = error_of(runtime_, ftp_remove(pool_, id, base + "/Sub", true));
  EXPECT_TRUE(full.starts_with("Suppression de " + base + "/Sub impossible (dossier non vide ?) : Invalid response: [550] "))
      << full;
  // The last argument says whether the target is a folder; with false, the server is asked to
  // delete a file and refuses.
  const std::string folder_as_file = error_of(runtime_, ftp_remove(pool_, id, base + "/Sub", false));
  EXPECT_TRUE(folder_as_file.starts_with("VELMAR_ERR:remove\x1f" + base + "/Sub : Invalid response: [550] "))
      << folder_as_file;
  // The file has to go first: the same folder removal that failed above succeeds once Sub is
  // empty.
  EXPECT_EQ(sync(runtime_, ftp_remove(pool_, id, base + "/Sub/c.txt", false)), Json(nullptr));
  EXPECT_EQ(sync(runtime_, ftp_remove(pool_, id, base + "/Sub", true)), Json(nullptr));
  EXPECT_FALSE(fs::exists(disk(base + "/Sub")));

  // A tree: every LIST, then every DELE, then every RMD from the deepest up.
  make_dir(base + "/x");
  make_file(base + "/x/a");
  make_file(base + "/x/b");
  make_dir(base + "/x/d");
  make_file(base + "/x/d/c");
  // Five entries are counted: the files a, b and d/c, and the folders d and x itself.
  EXPECT_EQ(sync(runtime_, ftp_remove_all(pool_, id, base + "/x")), Json(5));
  EXPECT_FALSE(fs::exists(disk(base + "/x")));
  EXPECT_TRUE(fs::exists(disk(base + "/.hidden")));
  auto sent = session_commands(env(GetParam().log_variable), "LIST " + base + "/x");
  std::vector<std::string> removal;
  bool started = false;
  // Everything before the first LIST of the tree belongs to earlier steps and is dropped. The
  // whole command is compared, so the LIST of x/d does not count as the start. PASV is left out
  // because it only prepares a data connection.
  for (const auto& command : sent) {
    if (command == "LIST " + base + "/x") started = true;
    if (started && command != "PASV") removal.push_back(command);
  }
  // Both servers list a folder's entries by name; the order of the walk follows that listing.
  EXPECT_EQ(removal, (std::vector<std::string>{"LIST " + base + "/x", "LIST " + base + "/x/d", "DELE " + base + "/x/a",
                                               "DELE " + base + "/x/b", "DELE " + base + "/x/d/c",
                                               "RMD " + base + "/x/d", "RMD " + base + "/x"}));
  // The refusals along the way must not have cost the connection its place in the pool.
  EXPECT_EQ(sync(runtime_, pool_.size()), 1u);
}

INSTANTIATE_TEST_SUITE_P(RealServers, FtpBrowse, ::testing::Values(kVsftpdPlain, kVsftpdTls, kProftpdTls),
                         server_case_name);

using FtpTlsReuse = FtpOnEachServer;

// Both servers refuse a data connection that does not resume the control connection's TLS session.
TEST_P(FtpTlsReuse, DataConnectionsResumeTheControlSession) {
  const std::string id = connect_here("localhost");
  // In TLS 1.3 the means to resume arrive in tickets after the handshake, not during it, so this
  // case exercises that path.
  EXPECT_TRUE(connection(id)->session().tls13());
  make_file(folder_ + "/f");
  // Each LIST needs a data connection of its own, so one lucky resumption is not enough: all eight
  // rounds must succeed on the same control session.
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    Json listing = sync(runtime_, ftp_list_dir(pool_, id, folder_));
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing[0]["name"], "f");
  }
}

INSTANTIATE_TEST_SUITE_P(TlsServers, FtpTlsReuse, ::testing::Values(kVsftpdTls, kProftpdTls), server_case_name);

// Holds the control lock so that the disconnect cannot get it, then checks that the call still
// returns, that the id is gone and that the session itself was left running.
TEST_F(FtpTest, DisconnectGivesUpOnAHeldLockAndForgetsTheId) {
  const std::string id = connect(params(plain_port(), false));
  // Keeps the connection alive after the pool has dropped it, for the last check.
  auto held = connection(id);
  auto guard = sync(runtime_, held->control_lock().lock());
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(sync(runtime_, ftp_disconnect(pool_, id)), Json(nullptr));
  // Only a lower bound, which shows that the lock was waited for; a busy machine may take longer.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));
  EXPECT_EQ(error_of(runtime_, ftp_list_dir(pool_, id, "/")), "Connexion inconnue : " + id + ". Reconnecte-toi.");
  // Disconnecting an id that is already forgotten gives the same null answer, not an error.
  EXPECT_EQ(sync(runtime_, ftp_disconnect(pool_, id)), Json(nullptr));
  // No QUIT went out: the server still answers.
  guard.release();
  EXPECT_TRUE(sync(runtime_, held->session().noop(std::chrono::seconds(30))));
}

}  // namespace
}  // namespace velmar::ftp::testing
