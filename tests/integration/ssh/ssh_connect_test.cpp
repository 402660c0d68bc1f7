// Connecting to the harness's real sshd: authentication outcomes with their
// exact texts, host-key trust, and cancelling attempts.
#include "runtime/blocking_job.hpp"
#include "runtime/coded_error.hpp"
#include "ssh/session/session_core.hpp"
#include "ssh/ssh_commands.hpp"
#include "ssh/ssh_connection.hpp"
#include "ssh_test_support.hpp"
#include "stall_relay.hpp"

#include <sys/stat.h>
#include <asio/strand.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace velmar::ssh::testing {
namespace {

using namespace std::chrono_literals;
using velmar::test::StallRelay;
using runtime::coded_error;

// Drives whole connection attempts against a real sshd and checks what a caller gets back: the id,
// the exact error text, and the state left in known_hosts, the pool and the ConnectRegistry. An
// attempt starts from params(role), which the test adjusts and then gives up by move. Plain
// attempts go through connect or connect_error; cancellable ones run sftp_connect under an attempt
// name, and connect_cancel finds them by that name. Tests about authentication or cancelling call
// trust_server first, because an unknown host key ends the attempt before any login is tried.
class SshConnectTest : public SshTest {};

TEST_F(SshConnectTest, PasswordAndKeysGetIn) {
  trust_server();
  struct Case {
    const char* name;
    const char* role;
    std::string key;
    std::string passphrase;
    std::string password;
    std::optional<std::string> auth_method;
  };
  const std::string passphrase = env("VELMAR_SSHD_CLIENT_KEY_PASSPHRASE");
  // The last case leaves auth_method unset and gives both a key and a password. The PASSWORD
  // account refuses that key, so the login can succeed only by falling back to the password.
  const Case cases[] = {
      {"password mode", "PASSWORD", "", "", env("VELMAR_SSH_PASSWORD_PASSWORD"), "password"},
      {"ed25519 key", "KEY", env("VELMAR_SSHD_CLIENT_KEY_ED25519"), "", "", std::nullopt},
      {"ed25519 key with passphrase", "KEY", env("VELMAR_SSHD_CLIENT_KEY_ED25519_PASSPHRASE"), passphrase, "",
       std::nullopt},
      {"rsa PEM key with passphrase", "KEY", env("VELMAR_SSHD_CLIENT_KEY_RSA_PEM_PASSPHRASE"), passphrase, "", "key"},
      {"key refused, password accepted", "PASSWORD", env("VELMAR_SSHD_CLIENT_KEY_ED25519"), "",
       env("VELMAR_SSH_PASSWORD_PASSWORD"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = params(c.role);
    // An empty table entry means "not given", so the field stays unset. Assigning it anyway would
    // change the case: an empty key_path counts as a path and ends in key_missing.
    if (!c.key.empty()) p.key_path = c.key;
    if (!c.passphrase.empty()) p.key_passphrase = runtime::SecretText::copy_of(c.passphrase);
    if (!c.password.empty()) p.password = runtime::SecretText::copy_of(c.password);
    p.auth_method = c.auth_method;
    std::string id = connect(std::move(p));
    EXPECT_TRUE(id.starts_with(env((std::string("VELMAR_SSH_") + c.role + "_USER").c_str()) + "@127.0.0.1:" +
                               std::to_string(sshd_port()) + "#"))
        << id;
    EXPECT_NO_THROW(connection(id));
  }
}

TEST_F(SshConnectTest, AuthenticationFailuresHaveTheirTexts) {
  trust_server();
  const std::string key = env("VELMAR_SSHD_CLIENT_KEY_ED25519");
  const std::string encrypted = env("VELMAR_SSHD_CLIENT_KEY_ED25519_PASSPHRASE");
  struct Case {
    const char* name;
    const char* role;
    std::optional<std::string> auth_method;
    std::optional<std::string> password;
    // Optional rather than an empty string, because the table needs both: std::nullopt makes the
    // attempt look for a default key, while "" is a given path that does not exist.
    std::optional<std::string> key_path;
    std::optional<std::string> passphrase;
    std::string expected;  // whole text, or a prefix ending in U+001F
  };
  // The mode and the password decide the code. With auth_method "password" the answer is
  // auth_password, whether the password was refused or absent. Without it, a refused key gives
  // auth_both even when there was no password to try. A problem with the key file keeps its own
  // code only while no password is given: "~/keys/a" alone is key_missing, but with the password
  // "wrong" it becomes auth_both.
  const Case cases[] = {
      {"password mode, nothing to try", "PASSWORD", "password", std::nullopt, std::nullopt, std::nullopt,
       coded_error("auth_password")},
      {"password mode, wrong password", "PASSWORD", "password", "wrong", std::nullopt, std::nullopt,
       coded_error("auth_password")},
      {"key refused, no password", "PASSWORD", std::nullopt, std::nullopt, key, std::nullopt, coded_error("auth_both")},
      {"key refused, password refused", "PASSWORD", std::nullopt, "wrong", key, std::nullopt,
       coded_error("auth_both")},
      {"no default key", "KEY", std::nullopt, std::nullopt, std::nullopt, std::nullopt, coded_error("no_key")},
      {"missing key file keeps the path as given", "KEY", std::nullopt, std::nullopt, "~/keys/a", std::nullopt,
       coded_error("key_missing", "~/keys/a")},
      {"empty key path is a path", "KEY", std::nullopt, std::nullopt, "", std::nullopt, coded_error("key_missing", "")},
      {"key failure with a refused password", "KEY", std::nullopt, "wrong", "~/keys/a", std::nullopt,
       coded_error("auth_both")},
      {"encrypted key without passphrase", "KEY", std::nullopt, std::nullopt, encrypted, std::nullopt,
       coded_error("key_unreadable", encrypted + " : ")},
      {"encrypted key with a wrong passphrase", "KEY", std::nullopt, std::nullopt, encrypted, "nope",
       coded_error("key_unreadable", encrypted + " : ")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = params(c.role);
    p.auth_method = c.auth_method;
    if (c.password) p.password = runtime::SecretText::copy_of(*c.password);
    p.key_path = c.key_path;
    if (c.passphrase) p.key_passphrase = runtime::SecretText::copy_of(*c.passphrase);
    std::string error = connect_error(std::move(p));
    // An expectation ending in " : " is a prefix. The reason that follows is not fixed by the
    // test, but the size check requires that there is one.
    if (c.expected.ends_with(" : ")) {
      EXPECT_TRUE(error.starts_with(c.expected)) << error;
      EXPECT_GT(error.size(), c.expected.size());
    } else {
      EXPECT_EQ(error, c.expected);
    }
  }
  // Checked once after the loop, which covers every case above: no failed login may leave a
  // connection in the pool.
  EXPECT_TRUE(sync(runtime_, list_connection_ids(pool_)).empty());
}

TEST_F(SshConnectTest, DefaultKeyOfTheHomeIsOffered) {
  trust_server();
  // The file holds an ed25519 key under an ECDSA name, so the login works only if the name serves
  // to find the file and not to tell its type. copy_file creates no folders, so ~/.ssh has to
  // exist by now.
  fs::copy_file(env("VELMAR_SSHD_CLIENT_KEY_ED25519"), home_ / ".ssh" / "id_ecdsa");  // the only default present
  EXPECT_NO_THROW(connect(params("KEY")));
}

TEST_F(SshConnectTest, UnknownKeyIsShownThenLearnedWhenConfirmed) {
  // Builds fresh parameters for each attempt, since an attempt consumes them by move. Only the
  // confirmed fingerprint differs between the four calls.
  auto password_login = [this](std::optional<std::string> accept) {
    auto p = params("PASSWORD");
    p.password = runtime::SecretText::copy_of(env("VELMAR_SSH_PASSWORD_PASSWORD"));
    p.auth_method = "password";
    p.accept_new_key = std::move(accept);
    return p;
  };
  const std::string expected = "VELMAR_UNKNOWN_KEY:" + env("VELMAR_SSHD_HOST_KEY_FINGERPRINT");
  EXPECT_EQ(connect_error(password_login(std::nullopt)), expected);
  // Asking about an unknown key must write nothing; the file may appear only after a confirmation.
  EXPECT_FALSE(fs::exists(known_hosts()));
  // A confirmation counts only for the fingerprint the server really shows. Any other value gets
  // the same question again, with the real fingerprint in it.
  EXPECT_EQ(connect_error(password_login("SHA256:not-the-fingerprint")), expected);

  EXPECT_NO_THROW(connect(password_login(env("VELMAR_SSHD_HOST_KEY_FINGERPRINT"))));
  struct stat folder{}, file{};
  ASSERT_EQ(::stat((home_ / ".ssh").c_str(), &folder), 0);
  ASSERT_EQ(::stat(known_hosts().c_str(), &file), 0);
  // st_mode also carries the file type, so the mask keeps just the permission bits. The expected
  // modes leave the folder and the file to their owner alone.
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(file.st_mode & 0777, 0600u);

  EXPECT_NO_THROW(connect(password_login(std::nullopt)));  // known from now on
}

TEST_F(SshConnectTest, ChangedKeyIsRefusedWithItsLine) {
  fs::create_directories(home_ / ".ssh");
  {
    std::ofstream out(known_hosts());
    out << "# first line\n";
    // Another ed25519 key for the same host form.
    out << "[127.0.0.1]:" << sshd_port()
        << " ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl\n";
  }
  auto p = params("PASSWORD");
  p.password = runtime::SecretText::copy_of(env("VELMAR_SSH_PASSWORD_PASSWORD"));
  p.auth_method = "password";
  p.accept_new_key = env("VELMAR_SSHD_HOST_KEY_FINGERPRINT");  // never overrides a changed key
  EXPECT_EQ(connect_error(std::move(p)),
            "La clé du serveur a changé (ligne 2 de ~/.ssh/known_hosts). Risque d'usurpation : vérifie le serveur "
            "avant de supprimer cette ligne.");
}

// "[127.0.0.1]:PORT TYPE BASE64" for one of the harness's host keys.
std::string known_line(std::uint16_t port, const char* type) {
  // A public key file holds the type, the key and possibly a comment, separated by spaces. Reading
  // two words drops the comment.
  std::ifstream in(env((std::string("VELMAR_SSHD_HOST_KEY_PUB_") + type).c_str()));
  std::string key_type, key;
  in >> key_type >> key;
  return "[127.0.0.1]:" + std::to_string(port) + " " + key_type + " " + key + "\n";
}

std::string file_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Returns the bytes unchanged, line ends included, so comparing two texts reveals any rewrite of
  // the file. A file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SshConnectTest, ServerShowingAnotherKeyTypeThanThePinnedOneIsRefused) {
  const auto ecdsa_port = static_cast<std::uint16_t>(std::stoi(env("VELMAR_SSHD_ECDSA_PORT")));
  fs::create_directories(home_ / ".ssh");
  const std::string pinned = "# pinned\n" + known_line(ecdsa_port, "ED25519");
  { std::ofstream(known_hosts(), std::ios::binary) << pinned; }
  auto p = params("PASSWORD", ecdsa_port);
  p.password = runtime::SecretText::copy_of(env("VELMAR_SSH_PASSWORD_PASSWORD"));
  p.auth_method = "password";
  p.accept_new_key = env("VELMAR_SSHD_HOST_KEY_FINGERPRINT_ECDSA");  // a confirmation cannot learn it either
  EXPECT_EQ(connect_error(std::move(p)),
            "Le serveur présente une clé ecdsa-sha2-nistp256 alors qu'une clé ssh-ed25519 est enregistrée pour lui "
            "(ligne 2 de ~/.ssh/known_hosts). Risque d'usurpation : vérifie le serveur avant de modifier ce fichier.");
  // Neither the refusal nor the confirmation passed along may have added or replaced a line.
  EXPECT_EQ(file_text(known_hosts()), pinned);
}

TEST_F(SshConnectTest, KeyTypeOfTheKnownLineIsNegotiatedWithoutAQuestion) {
  for (const char* type : {"ECDSA", "RSA"}) {
    SCOPED_TRACE(type);
    fs::create_directories(home_ / ".ssh");
    // The file knows a single key type, so a login without a question proves that this type was
    // negotiated. Any other key from the server would be refused. Opening the file for writing
    // truncates it, so the RSA pass does not still find the ECDSA line.
    const std::string only = known_line(sshd_port(), type);
    { std::ofstream(known_hosts(), std::ios::binary) << only; }
    auto p = params("PASSWORD");
    p.password = runtime::SecretText::copy_of(env("VELMAR_SSH_PASSWORD_PASSWORD"));
    p.auth_method = "password";
    EXPECT_NO_THROW(connect(std::move(p)));
    EXPECT_EQ(file_text(known_hosts()), only);
  }
}

TEST_F(SshConnectTest, ConnectFailuresAreCoded) {
  auto p = params("PASSWORD");
  p.port = 1;  // nothing listens there
  std::string error = connect_error(std::move(p));
  // Only the start of the text is compared, because the detail after it comes from the failed
  // connect.
  EXPECT_TRUE(error.starts_with(coded_error("connect", ""))) << error;
}

TEST_F(SshConnectTest, CancelDuringAStalledHandshake) {
  trust_server();
  // The relay accepts the connection but the handshake gets no answer through it, so the attempt
  // stays pending until it is cancelled.
  StallRelay silent(sshd_port(), StallRelay::Mode::Silent);
  ConnectRegistry registry;
  auto p = params("PASSWORD");
  p.port = static_cast<std::uint16_t>(silent.port());
  auto answer = asio::co_spawn(runtime_.io(), sftp_connect(pool_, registry, std::move(p), "attempt-1", environment()),
                               asio::use_future);
  // Without this wait the cancel could come before the attempt is registered, where it has no
  // effect, and the attempt would then hang in the handshake.
  ASSERT_TRUE(silent.wait_for_accepted_connections(1, 5s));
  connect_cancel(registry, "attempt-1");
  connect_cancel(registry, "attempt-1");  // twice acts as once
  // The handshake has no limit of its own: only the cancel ends it, so a limit reached here is a hang.
  ASSERT_EQ(answer.wait_for(60s), std::future_status::ready) << "the cancel did not end the attempt";
  try {
    answer.get();
    ADD_FAILURE() << "the cancelled attempt answered a connection";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "VELMAR_CANCELLED");
  }
  EXPECT_EQ(registry.size(), 0u);
  EXPECT_TRUE(sync(runtime_, list_connection_ids(pool_)).empty());
  // The socket may close shortly after the answer is delivered, so this waits for it rather than
  // checking once.
  EXPECT_TRUE(silent.wait_for_open_connections(0, 60s)) << "the cancelled attempt left its socket open";
}

TEST_F(SshConnectTest, CancelBeforeRegistrationDoesNothing) {
  trust_server();
  ConnectRegistry registry;
  // No attempt has this name yet, and the cancel must not be remembered for it: the attempt
  // started below under the same name has to succeed.
  connect_cancel(registry, "early");
  auto p = params("PASSWORD");
  p.password = runtime::SecretText::copy_of(env("VELMAR_SSH_PASSWORD_PASSWORD"));
  p.auth_method = "password";
  auto id = sync(runtime_, sftp_connect(pool_, registry, std::move(p), "early", environment()));
  EXPECT_TRUE(id.get<std::string>().find('#') != std::string::npos);
  EXPECT_EQ(registry.size(), 0u);
}

// A secret lookup that blocks (a keyring prompt left open) runs on the
// blocking pool: the one runtime worker stays free, and the cancel abandons it.
TEST_F(SshConnectTest, CancelAbandonsABlockedSecretLookup) {
  trust_server();
  runtime::Runtime one_worker{1, 1};
  ConnectRegistry registry;
  auto p = params("PASSWORD");
  p.auth_method = "password";
  // A profile and no password: the attempt has to ask profile_secret, which is where the test
  // blocks it.
  p.profile_id = "saved";
  std::promise<void> lookup_started;
  std::promise<void> prompt_closed;
  auto closed = prompt_closed.get_future().share();
  auto environment = this->environment();
  environment.profile_secret = [&](const ConnectParams&) {
    return runtime::run_blocking(one_worker.blocking_pool(), [&]() -> std::optional<runtime::SecretText> {
      lookup_started.set_value();
      closed.wait();
      return std::nullopt;
    });
  };
  auto answer = asio::co_spawn(one_worker.io(), sftp_connect(pool_, registry, std::move(p), "prompt", environment),
                               asio::use_future);
  // Cancelling before the lookup has begun would test an ordinary cancel, not one that leaves a
  // blocked thread behind.
  lookup_started.get_future().wait();
  connect_cancel(registry, "prompt");
  // The outcome is recorded while the lookup is still blocked, and the lookup is let go before
  // anything is checked. A failure therefore cannot leave the blocking thread waiting, and
  // answer.get() below cannot hang on it.
  const bool answered_while_blocked = answer.wait_for(30s) == std::future_status::ready;
  prompt_closed.set_value();
  EXPECT_TRUE(answered_while_blocked) << "the cancel waited for the lookup";
  try {
    answer.get();
    ADD_FAILURE() << "the cancelled attempt answered a connection";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "VELMAR_CANCELLED");
  }
  EXPECT_TRUE(sync(runtime_, list_connection_ids(pool_)).empty());
}

// The cancel lands while the pool lock passes to the finished establishment:
// one worker thread runs both wake-ups in order, cancel first, so the race
// resolves as cancelled while the establishment already holds the lock.
TEST_F(SshConnectTest, CancelAsThePoolLockIsHandedOverLeavesNoConnection) {
  trust_server();
  runtime::Runtime one_worker{1, 1};
  ConnectRegistry registry;
  auto p = params("PASSWORD");
  p.password = runtime::SecretText::copy_of(env("VELMAR_SSH_PASSWORD_PASSWORD"));
  p.auth_method = "password";
  // The test holds the pool lock on another runtime, so the attempt completes its login and then
  // queues for the lock to store the connection.
  auto held = sync(runtime_, pool_.lock_for_test());
  auto answer = asio::co_spawn(one_worker.io(), sftp_connect(pool_, registry, std::move(p), "race", environment()),
                               asio::use_future);
  const auto limit = std::chrono::steady_clock::now() + 30s;
  while (pool_.lock_waiters() == 0 && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(5ms);
  // One waiter means the session is established and only its entry in the pool is outstanding,
  // which is the moment the race needs.
  ASSERT_EQ(pool_.lock_waiters(), 1u) << "the establishment never reached the pool";

  std::promise<void> handed_over;
  // Both calls are made in one handler on the only worker. Nothing they wake can run until the
  // handler returns, so the wake-ups queue in the order of the calls. Called from the test's
  // thread, the worker could run between them and the order would be left to chance.
  asio::post(one_worker.io(), [&] {
    connect_cancel(registry, "race");
    held.release();
    handed_over.set_value();
  });
  handed_over.get_future().wait();
  try {
    answer.get();
    ADD_FAILURE() << "the cancelled attempt answered a connection";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "VELMAR_CANCELLED");
  }
  EXPECT_TRUE(sync(runtime_, list_connection_ids(pool_)).empty()) << "a cancelled attempt left its connection pooled";
  EXPECT_EQ(registry.size(), 0u);
}

// A connection dropped while its session's thread is busy: the channel's release runs there later, after the
// runtime the session was made on is gone, and must not be what frees the session.
TEST_F(SshConnectTest, ChannelReleasedAfterItsRuntimeIsGoneFreesNothingOfIt) {
  trust_server();
  // Held by pointer so that the test can destroy the runtime at a chosen point, while the
  // session's own thread is still running.
  auto own = std::make_unique<runtime::Runtime>(1, 1);
  auto p = params("KEY");
  p.key_path = env("VELMAR_SSHD_CLIENT_KEY_ED25519");
  // On a strand, as a connect with its cancel races there: the session keeps the strand as its executor.
  auto id = asio::co_spawn(asio::make_strand(own->io()), establish_ssh_session(pool_, std::move(p), environment()),
                           asio::use_future)
                .get();
  // Taken out of the pool, so that the pool no longer keeps the connection alive when the test
  // drops its pointer below.
  auto connection = sync(runtime_, remove_connection(pool_, id));
  ASSERT_NE(connection, nullptr);

  std::promise<void> go;
  std::promise<void> held;
  // Occupies the session's thread until the gate opens. A shared future is used because it can be
  // copied, which a plain future cannot.
  connection->session().core().post([gate = go.get_future().share(), &held] {
    held.set_value();
    gate.wait();
  });
  // The order from here on is the test: the thread is known to be blocked, then the connection
  // goes, then the runtime, and only then does the gate open. Opened earlier, the release could
  // run while the runtime still exists.
  held.get_future().wait();
  connection.reset();  // the channel's release now waits behind the gate
  own.reset();
  go.set_value();
  EXPECT_TRUE(wait_for_session_owners(kSessionThreadsEndWithin));
}

}  // namespace
}  // namespace velmar::ssh::testing

namespace velmar::ssh::testing {
namespace {

// The host key is left unknown on purpose, to get a failure with a known text. The whole text is
// compared with what a plain attempt reports, so anything added on the way through the registry
// would show.
TEST_F(SshConnectTest, RegisteredAttemptPassesFailuresOnUnchanged) {
  ConnectRegistry registry;
  auto p = params("PASSWORD");
  p.password = runtime::SecretText::copy_of(env("VELMAR_SSH_PASSWORD_PASSWORD"));
  p.auth_method = "password";
  EXPECT_EQ(error_of(runtime_, sftp_connect(pool_, registry, std::move(p), "attempt-2", environment())),
            "VELMAR_UNKNOWN_KEY:" + env("VELMAR_SSHD_HOST_KEY_FINGERPRINT"));
  // The failed attempt must also take its own entry out of the registry.
  EXPECT_EQ(registry.size(), 0u);
}

}  // namespace
}  // namespace velmar::ssh::testing
