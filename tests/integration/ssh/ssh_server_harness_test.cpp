// The loopback sshd instances of tests/servers/sshd.sh are real: they answer
// with an OpenSSH banner, and OpenSSH's own client (used here only to check the
// harness) logs in with each exported key, user and known_hosts file, meets the
// key-then-password and no-shell accounts as described, and finds one session
// per connection on the limited instance.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace velmar::ssh {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string first_line(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Connected socket or -1; the connect is bounded so a dead server fails the test instead of hanging it.
int connect_loopback(int port, std::chrono::milliseconds limit) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  pollfd waiting{fd, POLLOUT, 0};
  int error = 0;
  socklen_t length = sizeof error;
  if (::poll(&waiting, 1, static_cast<int>(limit.count())) != 1 ||
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The first line the server sends, without its CR LF; nullopt on time-out or close.
std::optional<std::string> read_line(int fd, std::chrono::milliseconds limit) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (line.size() < 255) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd waiting{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) != 1) return std::nullopt;
    char c = 0;
    if (::read(fd, &c, 1) != 1) return std::nullopt;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    line.push_back(c);
  }
  return std::nullopt;
}

struct RunResult {
  int status = -1;  // exit status, or -1 when killed or not started
  std::string output;
};

class SshServerHarnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (env_or_empty("VELMAR_TEST_SSHD") != "1")
      GTEST_SKIP() << "no loopback sshd: run these tests as root under tests/servers/sshd.sh";
    port_ = std::stoi(env_or_empty("VELMAR_SSHD_PORT"));
    char pattern[] = "/tmp/velmar-harness-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    scratch_ = pattern;
    // Hands OpenSSH's client the secret of the moment (password or passphrase) without a terminal.
    askpass_ = scratch_ / "askpass";
    std::ofstream(askpass_) << "#!/bin/sh\nprintf '%s\\n' \"$VELMAR_ASKPASS_SECRET\"\n";
    fs::permissions(askpass_, fs::perms::owner_all);
  }

  void TearDown() override {
    std::error_code ignored;
    if (!scratch_.empty()) fs::remove_all(scratch_, ignored);
  }

  // Runs argv in its own process group with stdin from `input` (/dev/null unless told), stdout+stderr captured
  // and the extra NAME=value entries added to the environment; the whole group is killed after the limit.
  RunResult run(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {},
                std::chrono::seconds limit = 30s, const fs::path& input = "/dev/null") {
    auto capture = scratch_ / "output";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const auto& entry : extra_env) env.push_back(const_cast<char*>(entry.c_str()));
    for (char** entry = environ; *entry != nullptr; ++entry) env.push_back(*entry);
    env.push_back(nullptr);
    pid_t child = 0;
    RunResult result;
    int spawned = ::posix_spawnp(&child, args[0], &actions, &attributes, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
      result.output = "could not start " + argv[0];
      return result;
    }
    int wait_status = 0;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (::waitpid(child, &wait_status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(-child, SIGKILL);
        ::waitpid(child, &wait_status, 0);
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
    result.output = read_text(capture);
    return result;
  }

  // OpenSSH client options that ignore every configuration of this machine and trust only known_hosts.
  static std::vector<std::string> ssh_options(const std::string& known_hosts) {
    return {"-F", "/dev/null", "-o", "StrictHostKeyChecking=yes", "-o", "UserKnownHostsFile=" + known_hosts,
            "-o", "IdentitiesOnly=yes", "-o", "ConnectTimeout=10"};
  }

  // ssh … user@127.0.0.1 command, non-interactive; with a secret, the askpass program answers the one prompt.
  // The remote command reads `input`, so a secret it needs never appears on a command line (sshd logs those).
  RunResult ssh(std::vector<std::string> options, const std::string& user, const std::string& command,
                const std::string& secret = "", const fs::path& input = "/dev/null") {
    std::vector<std::string> argv{"ssh"};
    argv.insert(argv.end(), options.begin(), options.end());
    std::vector<std::string> env;
    if (secret.empty()) {
      argv.insert(argv.end(), {"-o", "BatchMode=yes"});
    } else {
      argv.insert(argv.end(), {"-o", "BatchMode=no", "-o", "NumberOfPasswordPrompts=1"});
      env = {"SSH_ASKPASS=" + askpass_.string(), "SSH_ASKPASS_REQUIRE=force", "VELMAR_ASKPASS_SECRET=" + secret};
    }
    argv.insert(argv.end(), {"-p", std::to_string(port_), user + "@127.0.0.1", command});
    return run(argv, env, 30s, input);
  }

  static std::vector<std::string> with(std::vector<std::string> options, std::initializer_list<std::string> more) {
    options.insert(options.end(), more);
    return options;
  }

  // Password logins only: no key is offered.
  static std::vector<std::string> password_only(std::vector<std::string> options) {
    return with(std::move(options), {"-o", "PubkeyAuthentication=no", "-o", "PreferredAuthentications=password"});
  }

  int port_ = 0;
  fs::path scratch_;
  fs::path askpass_;
};

TEST_F(SshServerHarnessTest, EveryServerSendsOpenSshBannerOnPlainTcp) {
  for (const char* variable : {"VELMAR_SSHD_PORT", "VELMAR_SSHD_LIMITED_PORT", "VELMAR_SSHD_ECDSA_PORT"}) {
    SCOPED_TRACE(variable);
    int port = std::stoi(env_or_empty(variable));
    int fd = connect_loopback(port, 5000ms);
    ASSERT_GE(fd, 0) << "no TCP connection to 127.0.0.1:" << port;
    auto banner = read_line(fd, 5000ms);
    ::close(fd);
    ASSERT_TRUE(banner.has_value()) << "no banner line within 5 s";
    EXPECT_EQ(banner->rfind("SSH-2.0-OpenSSH_", 0), 0u) << *banner;
  }
}

TEST_F(SshServerHarnessTest, KeyUserLogsInWithEveryClientKey) {
  struct Case {
    const char* variable;
    const char* type;  // as ssh-keygen -l names it
    const char* first_line;
    bool encrypted;
  };
  const std::string openssh_format = "-----BEGIN OPENSSH PRIVATE KEY-----";
  const Case cases[] = {
      {"VELMAR_SSHD_CLIENT_KEY_ED25519", "(ED25519)", openssh_format.c_str(), false},
      {"VELMAR_SSHD_CLIENT_KEY_ED25519_PASSPHRASE", "(ED25519)", openssh_format.c_str(), true},
      {"VELMAR_SSHD_CLIENT_KEY_ECDSA", "(ECDSA)", openssh_format.c_str(), false},
      {"VELMAR_SSHD_CLIENT_KEY_ECDSA_PASSPHRASE", "(ECDSA)", openssh_format.c_str(), true},
      {"VELMAR_SSHD_CLIENT_KEY_RSA", "(RSA)", openssh_format.c_str(), false},
      {"VELMAR_SSHD_CLIENT_KEY_RSA_PEM_PASSPHRASE", "(RSA)", "-----BEGIN RSA PRIVATE KEY-----", true},
  };
  auto user = env_or_empty("VELMAR_SSH_KEY_USER");
  auto passphrase = env_or_empty("VELMAR_SSHD_CLIENT_KEY_PASSPHRASE");
  ASSERT_FALSE(user.empty() || passphrase.empty()) << "the harness exported no key user";
  EXPECT_EQ(env_or_empty("VELMAR_SSH_KEY_KEY"), env_or_empty("VELMAR_SSHD_CLIENT_KEY_ED25519"));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    auto key = env_or_empty(c.variable);
    ASSERT_TRUE(fs::exists(key)) << "missing key file '" << key << "'";
    EXPECT_EQ(first_line(key), c.first_line);
    auto listed = run({"ssh-keygen", "-l", "-f", key + ".pub"});
    EXPECT_NE(listed.output.find(c.type), std::string::npos) << listed.output;
    // An empty passphrase opens exactly the keys that have none.
    auto opened = run({"ssh-keygen", "-y", "-P", "", "-f", key});
    EXPECT_EQ(opened.status == 0, !c.encrypted) << opened.output;

    auto login = ssh(with(ssh_options(env_or_empty("VELMAR_SSHD_KNOWN_HOSTS")), {"-i", key}), user, "true",
                     c.encrypted ? passphrase : "");
    EXPECT_EQ(login.status, 0) << login.output;
  }
}

TEST_F(SshServerHarnessTest, PlainAndHashedKnownHostsBothMatchTheServer) {
  auto plain = env_or_empty("VELMAR_SSHD_KNOWN_HOSTS");
  auto hashed = env_or_empty("VELMAR_SSHD_KNOWN_HOSTS_HASHED");
  ASSERT_FALSE(plain.empty() || hashed.empty());
  std::istringstream lines(read_text(hashed));
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) EXPECT_EQ(line.rfind("|1|", 0), 0u) << line;
  EXPECT_EQ(count, 3);
  EXPECT_EQ(read_text(hashed).find("127.0.0.1"), std::string::npos);

  for (const auto& known_hosts : {plain, hashed}) {
    SCOPED_TRACE(known_hosts);
    auto login = ssh(with(ssh_options(known_hosts), {"-i", env_or_empty("VELMAR_SSH_KEY_KEY")}),
                     env_or_empty("VELMAR_SSH_KEY_USER"), "true");
    EXPECT_EQ(login.status, 0) << login.output;
  }
}

TEST_F(SshServerHarnessTest, HostKeyFilesAndFingerprintsAreTheServersOwn) {
  struct Case {
    const char* name;
    const char* algorithm;
  };
  const Case cases[] = {{"ED25519", "ssh-ed25519"}, {"ECDSA", "ecdsa-sha2-nistp256"}, {"RSA", "rsa-sha2-512"}};
  EXPECT_EQ(env_or_empty("VELMAR_SSHD_HOST_KEY_FINGERPRINT"), env_or_empty("VELMAR_SSHD_HOST_KEY_FINGERPRINT_ED25519"));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pub = env_or_empty(("VELMAR_SSHD_HOST_KEY_PUB_" + std::string(c.name)).c_str());
    auto fingerprint = env_or_empty(("VELMAR_SSHD_HOST_KEY_FINGERPRINT_" + std::string(c.name)).c_str());
    ASSERT_EQ(fingerprint.rfind("SHA256:", 0), 0u) << "'" << fingerprint << "'";
    // A known_hosts of our own from the public key file, trusting this one key only.
    std::istringstream fields(read_text(pub));
    std::string type, blob;
    fields >> type >> blob;
    auto known_hosts = scratch_ / ("known_hosts_" + std::string(c.name));
    std::ofstream(known_hosts) << "[127.0.0.1]:" << port_ << ' ' << type << ' ' << blob << '\n';

    auto login = ssh(with(ssh_options(known_hosts), {"-v", "-o", std::string("HostKeyAlgorithms=") + c.algorithm, "-i",
                                                      env_or_empty("VELMAR_SSH_KEY_KEY")}),
                     env_or_empty("VELMAR_SSH_KEY_USER"), "true");
    EXPECT_EQ(login.status, 0) << login.output;
    EXPECT_NE(login.output.find("Server host key: " + type + " " + fingerprint), std::string::npos) << login.output;
  }
}

TEST_F(SshServerHarnessTest, KeyPassUserNeedsTheKeyThenThePassword) {
  auto user = env_or_empty("VELMAR_SSH_KEYPASS_USER");
  auto password = env_or_empty("VELMAR_SSH_KEYPASS_PASSWORD");
  auto key = env_or_empty("VELMAR_SSH_KEYPASS_KEY");
  ASSERT_FALSE(user.empty() || password.empty() || key.empty()) << "the harness exported no key-then-password user";
  EXPECT_EQ(env_or_empty("VELMAR_SSH_KEYPASS_KEY_PASSPHRASE"), "");
  auto options = ssh_options(env_or_empty("VELMAR_SSHD_KNOWN_HOSTS"));

  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string secret;
    bool logs_in;
  };
  const Case cases[] = {
      {"key only", with(options, {"-i", key}), "", false},
      {"password only", password_only(options), password, false},
      {"key then password", with(options, {"-i", key, "-o", "KbdInteractiveAuthentication=no"}), password, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto login = ssh(c.options, user, "true", c.secret);
    EXPECT_EQ(login.status == 0, c.logs_in) << login.output;
  }
}

TEST_F(SshServerHarnessTest, NoShellUserLogsInButRunsNothing) {
  auto login = ssh(password_only(ssh_options(env_or_empty("VELMAR_SSHD_KNOWN_HOSTS"))),
                   env_or_empty("VELMAR_SSH_NOSHELL_USER"), "true", env_or_empty("VELMAR_SSH_NOSHELL_PASSWORD"));
  EXPECT_EQ(login.status, 1) << login.output;
  EXPECT_NE(login.output.find("This account is currently not available."), std::string::npos) << login.output;
}

TEST_F(SshServerHarnessTest, PasswordUserIsNotInSudoers) {
  auto user = env_or_empty("VELMAR_SSH_PASSWORD_USER");
  auto password = env_or_empty("VELMAR_SSH_PASSWORD_PASSWORD");
  // sudo reads the password from standard input, never from the command line.
  auto input = scratch_ / "sudo-input";
  std::ofstream(input) << password << "\n";
  auto login = ssh(password_only(ssh_options(env_or_empty("VELMAR_SSHD_KNOWN_HOSTS"))), user,
                   "sudo -S -k -p '' -- true; echo \"sudo status $?\"", password, input);
  EXPECT_NE(login.output.find(user + " is not in the sudoers file."), std::string::npos) << login.output;
  EXPECT_NE(login.output.find("sudo status 1"), std::string::npos) << login.output;
}

TEST_F(SshServerHarnessTest, RootOnlyFolderBelongsToRootAndRefusesTestUsers) {
  auto folder = env_or_empty("VELMAR_SSHD_ROOT_ONLY_DIR");
  struct stat info{};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0) << "'" << folder << "'";
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_mode & 07777, 0755u);

  auto options = with(ssh_options(env_or_empty("VELMAR_SSHD_KNOWN_HOSTS")), {"-i", env_or_empty("VELMAR_SSH_KEY_KEY")});
  auto login = ssh(options, env_or_empty("VELMAR_SSH_KEY_USER"),
                   "ls '" + folder + "' && mkdir '" + folder + "/made-by-test'");
  EXPECT_NE(login.status, 0) << login.output;
  EXPECT_NE(login.output.find("Permission denied"), std::string::npos) << login.output;
  EXPECT_FALSE(fs::exists(fs::path(folder) / "made-by-test"));
}

TEST_F(SshServerHarnessTest, LimitedServerRefusesASecondSessionOnOneConnection) {
  struct Case {
    const char* port_variable;
    const char* known_hosts_variable;
    bool second_session_opens;
  };
  const Case cases[] = {{"VELMAR_SSHD_PORT", "VELMAR_SSHD_KNOWN_HOSTS", true},
                        {"VELMAR_SSHD_LIMITED_PORT", "VELMAR_SSHD_LIMITED_KNOWN_HOSTS", false}};
  // The first session holds the connection open (its "open" line says it is up); a second one is asked of the
  // same connection through OpenSSH's multiplexing. Port 1 is closed, so a refused session cannot fall back to a
  // connection of its own.
  const std::string script = R"(ctl=$1 port=$2 target=$3; shift 3
ssh "$@" -S "$ctl" -M -p "$port" "$target" 'echo open; exec sleep 30' </dev/null | {
  read -r line && echo "first session: $line"
  ssh "$@" -S "$ctl" -p 1 "$target" 'echo second session open' </dev/null; echo "second status: $?"
  ssh "$@" -S "$ctl" -O exit "$target" 2>/dev/null
})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port_variable);
    auto options = with(ssh_options(env_or_empty(c.known_hosts_variable)),
                        {"-o", "BatchMode=yes", "-i", env_or_empty("VELMAR_SSH_KEY_KEY")});
    std::vector<std::string> argv{"sh", "-c", script, "sh", (scratch_ / "mux").string(), env_or_empty(c.port_variable),
                                  env_or_empty("VELMAR_SSH_KEY_USER") + "@127.0.0.1"};
    argv.insert(argv.end(), options.begin(), options.end());
    auto result = run(argv);
    ASSERT_NE(result.output.find("first session: open"), std::string::npos) << result.output;
    if (c.second_session_opens) {
      EXPECT_NE(result.output.find("second session open\nsecond status: 0"), std::string::npos) << result.output;
    } else {
      EXPECT_NE(result.output.find("Session open refused by peer"), std::string::npos) << result.output;
      EXPECT_EQ(result.output.find("second status: 0"), std::string::npos) << result.output;
    }
  }
}

}  // namespace
}  // namespace velmar::ssh
