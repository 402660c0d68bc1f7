// Profile secrets against a real Secret Service (gnome-keyring on a private
// bus, started by tests/servers/secret_service.sh), and the bounded failure
// when no provider answers on the bus.
#include "../../unit/support/profile_test_folder.hpp"
#include "../../unit/support/test_support.hpp"
#include "app/connect_environment.hpp"
#include "platform/folders.hpp"
#include "platform/secret_store.hpp"
#include "profiles/profile_commands.hpp"
#include "profiles/profile_secrets.hpp"
#include "runtime/command_error.hpp"
#include "ssh/establish_session.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// Handed to posix_spawnp below, so the bus daemon inherits this process's environment.
extern char** environ;

namespace velmar::profiles {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::ScopedEnv;

// Tries each PATH entry in turn. For "/usr/bin:/bin" the first colon gives /usr/bin, then the rest
// is "/bin" with no colon, and substr with npos takes it whole before the loop ends. An empty
// entry gives the bare tool name, looked up in the current folder.
bool on_path(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (true) {
    auto colon = rest.find(':');
    fs::path candidate = fs::path(std::string(rest.substr(0, colon))) / tool;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

// Why the keyring tests cannot run here, if they cannot.
std::optional<std::string> missing_secret_service() {
  if (::geteuid() != 0) return "the Secret Service tests run as root, as CI does; this process is not root";
  if (!on_path("gnome-keyring-daemon")) return "gnome-keyring-daemon is not installed (Debian package gnome-keyring)";
  const char* marker = std::getenv("VELMAR_TEST_SECRET_SERVICE");
  if (marker == nullptr || std::string_view(marker) != "1")
    return "no private Secret Service: run these tests under tests/servers/secret_service.sh";
  return std::nullopt;
}

// An id of its own per test and process: the keyring outlives a single test.
std::string unique_id(const std::string& tag) {
  // Null outside a running test, so ids can be made only from a test body or its fixture. The tag
  // tells apart several ids within one test, as in
  // "DeleteRemovesTheSecretWithTheProfile-gone-4321@host:22".
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return fmt::format("{}-{}-{}@host:22", info->name(), tag, ::getpid());
}

// Host, port and user are fixed at h, 22 and u; the lending test relies on these values.
// `has_secret` is merely what the caller claims, and tests pass a wrong value on purpose to show
// that it does not count.
Json profile_json(const std::string& id, const std::string& name, bool has_secret = false) {
  return Json{{"id", id}, {"name", name}, {"host", "h"}, {"port", 22}, {"user", "u"}, {"hasSecret", has_secret}};
}

// Asks the store directly instead of trusting the `hasSecret` flag in the list. No value means no
// entry, while an empty string means an entry with an empty secret.
std::optional<std::string> stored_secret(const std::string& id) {
  auto secret = read_profile_secret(id);
  if (!secret) return std::nullopt;
  return std::string(secret->view());
}

// The result points into `list`, so it is valid only while that list lives unchanged; null means
// the id is absent.
const Json* find_profile(const Json& list, const std::string& id) {
  for (const auto& profile : list) {
    if (profile.at("id") == id) return &profile;
  }
  return nullptr;
}

// Tests change profiles through the app's commands and then look at both sides: the list the
// command returned and the entry in the keyring. The data folder is prepared only once the keyring
// is known to be usable.
class ProfileSecrets : public test::ProfileDataFolder {
 protected:
  void SetUp() override {
    if (auto reason = missing_secret_service()) GTEST_SKIP() << *reason;
    test::ProfileDataFolder::SetUp();
  }

  // Through the command table, as the page's bridge calls it.
  test::Answer call(const std::string& name, Json args) {
    test::AnswerBox box;
    EXPECT_TRUE(app_.dispatch(name, std::move(args), box)) << name;
    // The box is read as soon as dispatch returns. A command that has not answered by then yields
    // a default Answer.
    return box.now().value_or(test::Answer{});
  }
  // A null secret and an empty one are different requests: null leaves the stored entry alone or
  // lets a migration fill it, while "" deletes it.
  Json save(const Json& profile, Json secret, Json migrate_from = nullptr) {
    auto answer = call("profile_save", {{"profile", profile}, {"secret", std::move(secret)},
                                        {"migrateSecretFrom", std::move(migrate_from)}});
    EXPECT_TRUE(answer.ok) << answer.error;
    return answer.value;
  }
  bool has_secret_in(const Json& list, const std::string& id) {
    const Json* profile = find_profile(list, id);
    EXPECT_NE(profile, nullptr) << id;
    // EXPECT_NE records a missing profile but does not stop, so the pointer is tested again before
    // use.
    return profile != nullptr && profile->at("hasSecret").get<bool>();
  }

 private:
  test::TestApp app_;
};

TEST_F(ProfileSecrets, ANewSecretIsStoredAsGivenAndNeverShown) {
  const std::string id = unique_id("new");
  // Outer spaces, accents, an emoji and quotes would each expose a different change on the way:
  // trimming, re-encoding or escaping.
  const std::string secret = "  pässwörd 🔑 \"quoted\"  ";
  // Standard error is captured around the save, because a diagnostic line is one of the three
  // places where the secret could leak.
  testing::internal::CaptureStderr();
  Json answer = save(profile_json(id, "New"), secret);
  std::string diagnostics = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(has_secret_in(answer, id));
  EXPECT_EQ(stored_secret(id), secret) << "kept byte for byte, nothing trimmed";
  for (const std::string& seen : {answer.dump(), read_file(profiles_file()), diagnostics})
    EXPECT_EQ(seen.find("pässwörd"), std::string::npos) << seen;

  // Replacing it.
  EXPECT_TRUE(has_secret_in(save(profile_json(id, "New"), "second"), id));
  EXPECT_EQ(stored_secret(id), "second");
}

TEST_F(ProfileSecrets, AnEmptySecretDeletesTheEntry) {
  const std::string id = unique_id("empty");
  save(profile_json(id, "Empty"), "to-be-deleted");
  ASSERT_EQ(stored_secret(id), "to-be-deleted");
  // The caller claims `hasSecret` is true, yet the answer must say false: the flag follows what
  // happened in the store.
  EXPECT_FALSE(has_secret_in(save(profile_json(id, "Empty", true), ""), id));
  EXPECT_EQ(stored_secret(id), std::nullopt);
  // Again, with no entry left: still a success.
  EXPECT_FALSE(has_secret_in(save(profile_json(id, "Empty", true), ""), id));
}

TEST_F(ProfileSecrets, AMigrationCopiesTheOldSecretAndLeavesTheOldEntry) {
  const std::string old_id = unique_id("old");
  const std::string new_id = unique_id("new");
  // This entry is the source for two later steps, the plain migration and the one that a given
  // secret overrides, so it must survive the first.
  save(profile_json(old_id, "Before"), "moving-secret");

  Json answer = save(profile_json(new_id, "After"), nullptr, old_id);
  EXPECT_TRUE(has_secret_in(answer, new_id));
  EXPECT_EQ(stored_secret(new_id), "moving-secret");
  EXPECT_EQ(stored_secret(old_id), "moving-secret");

  // From an id without an entry: no secret, and the new id had none stored.
  const std::string other_id = unique_id("other");
  EXPECT_FALSE(has_secret_in(save(profile_json(other_id, "Other"), nullptr, unique_id("nothing")), other_id));
  EXPECT_EQ(stored_secret(other_id), std::nullopt);

  // A given secret wins over the migration.
  const std::string third_id = unique_id("third");
  EXPECT_TRUE(has_secret_in(save(profile_json(third_id, "Third"), "given", old_id), third_id));
  EXPECT_EQ(stored_secret(third_id), "given");
}

TEST_F(ProfileSecrets, WithoutASecretTheEntryAndTheStoredFlagStay) {
  const std::string id = unique_id("keep");
  save(profile_json(id, "Keep"), "kept-secret");
  // The argument's hasSecret is ignored; the stored one counts.
  EXPECT_TRUE(has_secret_in(save(profile_json(id, "Keep renamed", false), nullptr), id));
  // Migrating from itself is no migration.
  EXPECT_TRUE(has_secret_in(save(profile_json(id, "Keep", false), nullptr, id), id));
  EXPECT_EQ(stored_secret(id), "kept-secret");
  // A new id starts without.
  const std::string fresh = unique_id("fresh");
  EXPECT_FALSE(has_secret_in(save(profile_json(fresh, "Fresh", true), nullptr), fresh));
}

// A connect lends the stored secret of its profile only when the profile names
// the same host, port and user (and protocol, for an FTP connect): a profile for
// another port keeps its secret, and an SSH profile's secret never goes to FTP.
TEST_F(ProfileSecrets, AStoredSecretServesOnlyItsOwnHostPortAndUser) {
  const std::string id = unique_id("lend");
  save(profile_json(id, "Lends"), "lent-secret");
  // The id ends in "@host:22" but the profile's host is "h". The match therefore rests on the
  // profile's fields, not on the text of its id.
  const app::ProfileTarget own{id, "h", 22, "u"};
  auto lent = app::matching_profile_secret(own);
  ASSERT_TRUE(lent.has_value());
  EXPECT_EQ(lent->view(), "lent-secret");
  struct Case {
    const char* name;
    // Changes one field of a fresh copy of the matching target, so a refusal can come from that
    // field alone.
    void (*change)(app::ProfileTarget&);
  };
  const Case cases[] = {
      {"another port", [](app::ProfileTarget& t) { t.port = 2222; }},
      {"another host", [](app::ProfileTarget& t) { t.host = "h2"; }},
      {"another user", [](app::ProfileTarget& t) { t.user = "root"; }},
      {"another profile", [](app::ProfileTarget& t) { t.profile_id = "missing@h:22"; }},
      {"an FTP connect", [](app::ProfileTarget& t) { t.protocol = "ftp"; }},
      {"an FTPS connect", [](app::ProfileTarget& t) { t.protocol = "ftps"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::ProfileTarget other = own;
    c.change(other);
    EXPECT_FALSE(app::matching_profile_secret(other).has_value());
  }
  app::ProfileTarget same_protocol = own;
  same_protocol.protocol = "sftp";  // a profile without one is an SFTP profile
  EXPECT_TRUE(app::matching_profile_secret(same_protocol).has_value());
}

TEST_F(ProfileSecrets, DeleteRemovesTheSecretWithTheProfile) {
  const std::string id = unique_id("gone");
  const std::string other = unique_id("stays");
  // A second profile with its own secret shows that the delete touches neither the neighbour's
  // list entry nor its keyring entry.
  save(profile_json(other, "Stays"), "other-secret");
  save(profile_json(id, "Gone"), "gone-secret");
  auto answer = call("profile_delete", {{"id", id}});
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(find_profile(answer.value, id), nullptr);
  EXPECT_NE(find_profile(answer.value, other), nullptr);
  EXPECT_EQ(stored_secret(id), std::nullopt);
  EXPECT_EQ(stored_secret(other), "other-secret");
  // Nothing left to delete: still a success.
  EXPECT_TRUE(call("profile_delete", {{"id", id}}).ok);
}

TEST_F(ProfileSecrets, ADeleteWhoseSaveFailsKeepsTheProfileWithItsSecret) {
  const std::string id = unique_id("kept");
  save(profile_json(id, "Kept"), "kept-secret");
  // Files may grow to 10 bytes: the shorter list cannot be written.
  struct sigaction ignore {};
  struct sigaction old_action {};
  // Must be in place before the limit drops: by default SIGXFSZ ends the process. Once it is
  // ignored, the oversized write fails with error 27, the one the expected text carries.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old_action), 0);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  // Lowers the soft limit and keeps the hard one, so the old value can be restored afterwards. Ten
  // bytes is too little even for an empty list, which takes 20.
  small.rlim_cur = 10;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto answer = call("profile_delete", {{"id", id}});
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::sigaction(SIGXFSZ, &old_action, nullptr);

  // Checked only after the limit and the signal action are restored: test output sent to a file
  // would be cut at 10 bytes as well.
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, "Écriture du store impossible : File too large (os error 27)");
  // The file still lists the profile, and its secret is still there.
  EXPECT_NE(read_file(profiles_file()).find(id), std::string::npos);
  EXPECT_EQ(stored_secret(id), "kept-secret");
}

TEST_F(ProfileSecrets, LimitsOfAccountAndSecret) {
  // An account of 513 bytes opens, one of 514 does not.
  EXPECT_EQ(read_profile_secret(std::string(513, 'a')), std::nullopt);
  try {
    read_profile_secret(std::string(514, 'a'));
    // Reached only if the read returns. Without it, a missing exception would let the test pass
    // unnoticed.
    ADD_FAILURE() << "a 514-byte account opened";
  } catch (const CommandError& error) {
    EXPECT_STREQ(error.what(),
                 "Accès au trousseau impossible : Attribute 'user' is longer than platform limit of 513 chars");
  }

  const std::string id = unique_id("limit");
  // Exactly at the limit: the secret is measured in UTF-16, where 1280 ASCII letters take 2560
  // bytes. The message says "chars", but the count is in bytes.
  save(profile_json(id, "Limit"), std::string(1280, 'x'));
  EXPECT_EQ(stored_secret(id), std::string(1280, 'x'));
  std::string astral;
  // This emoji lies outside the basic plane and takes two UTF-16 units, 4 bytes, so 640 of them
  // also make 2560. Counting characters instead would give 640 and miss the limit.
  for (int count = 0; count < 640; ++count) astral += "🔑";
  save(profile_json(id, "Limit"), astral);
  EXPECT_EQ(stored_secret(id), astral);

  const std::string before = read_file(profiles_file());
  const std::string refused = "Écriture dans le trousseau impossible : Attribute 'password encoded as UTF-16' is "
                              "longer than platform limit of 2560 chars";
  // Each is one letter over: 1281 × 2 and 2560 + 2 both give 2562 bytes.
  for (const std::string& too_long : {std::string(1281, 'x'), astral + "x"}) {
    auto answer = call("profile_save", {{"profile", profile_json(id, "Limit")}, {"secret", too_long}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, refused);
  }
  EXPECT_EQ(read_file(profiles_file()), before) << "a refused write leaves the list alone";
  EXPECT_EQ(stored_secret(id), astral) << "and the entry as it was";
}

TEST_F(ProfileSecrets, WhatOtherProgramsStoredReadsAsTheStoreHasIt) {
  const std::string empty_id = unique_id("blank");
  // Works on the credential beneath the commands, because profile_save cannot create such an
  // entry: there an empty secret means deletion.
  auto entry = open_profile_credential(empty_id);
  entry.write("", "test");
  EXPECT_EQ(stored_secret(empty_id), std::optional<std::string>("")) << "an empty secret is a secret";

  const std::string binary_id = unique_id("binary");
  auto binary = open_profile_credential(binary_id);
  // The bytes 0xff and 0xfe occur in no valid UTF-8 text, so reading must fail with an error
  // rather than return them or report a missing entry.
  binary.write("\xff\xfe", "test");
  try {
    read_profile_secret(binary_id);
    ADD_FAILURE() << "bytes that are not UTF-8 were read";
  } catch (const CommandError& error) {
    EXPECT_STREQ(error.what(), "Lecture du trousseau impossible : Data is not UTF-8 encoded");
  }
  // The result tells whether an entry was there to remove. The cleanup matters because the keyring
  // outlives the test.
  EXPECT_TRUE(binary.remove());
  EXPECT_FALSE(binary.remove()) << "no entry the second time";
  EXPECT_TRUE(entry.remove());
}

// ---- No provider on the bus ------------------------------------------------------

constexpr auto kGuard = std::chrono::seconds(5);
// This variable does two jobs: its value is the path of the report file, and its mere presence
// tells a process that it is the child of a death test.
constexpr const char* kChildMarker = "VELMAR_TEST_PROBE_REPORT";

// A session bus of our own with nothing activatable on it.
class PrivateBus {
 public:
  // Starts dbus-daemon and waits for its address. A failed step does not throw but leaves the
  // address empty, which the fixture checks. The configuration names no service folder, so the bus
  // has nothing to start on demand.
  explicit PrivateBus(const fs::path& folder) {
    fs::path config = folder / "bus.conf";
    test::write_file(config, fmt::format(R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)",
                                         (folder / "bus").string()));
    int pipe_fds[2];
    // Close-on-exec keeps the original pipe ends out of the daemon. The duplicate made as
    // descriptor 3 does not inherit the flag, so it survives for --print-address=3.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 3);
    std::string config_arg = "--config-file=" + config.string();
    // With --nofork the daemon stays our direct child, so `pid_` is the process that the
    // destructor must signal and reap.
    char* argv[] = {const_cast<char*>("dbus-daemon"), config_arg.data(), const_cast<char*>("--nofork"),
                    const_cast<char*>("--print-address=3"), nullptr};
    int spawned = ::posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (spawned != 0) {
      // After a failed spawn the pid is unspecified; -1 keeps the destructor from signalling some
      // unrelated process.
      pid_ = -1;
      ::close(pipe_fds[0]);
      return;
    }
    // The address is printed once the bus listens.
    pollfd ready{pipe_fds[0], POLLIN, 0};
    char buffer[512] = {};
    // Waits at most 5 seconds. Our copy of the write end is already closed, so a daemon that dies
    // early shows up as end of file and a read of 0 instead of using up the wait. Reading one byte
    // less than the zeroed buffer keeps the text terminated.
    if (::poll(&ready, 1, 5000) == 1 && ::read(pipe_fds[0], buffer, sizeof buffer - 1) > 0) {
      address_ = buffer;
      // Cuts the trailing line break. If the text were nothing but line breaks, npos + 1 wraps to
      // 0 and the whole string is erased.
      address_.erase(address_.find_last_not_of("\n") + 1);
    }
    ::close(pipe_fds[0]);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  ~PrivateBus() {
    // Skipped when the start failed. Otherwise the wait ensures the daemon is gone before the
    // folder with its socket is removed.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// Owns org.freedesktop.secrets on the bus and never answers a call.
class SilentProvider {
 public:
  // Connects to the bus, installs the filter and then claims the name. A failure is recorded and
  // leaves `owns_` false, so the test must check owns_name() before relying on the silence.
  explicit SilentProvider(const std::string& address) {
    GError* error = nullptr;
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (connection_ == nullptr) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return;
    }
    // Installed before the name is requested, so a call cannot arrive in between and get an
    // answer.
    g_dbus_connection_add_filter(connection_, drop_calls, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.secrets", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, &error);
    if (reply == nullptr) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return;
    }
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    // Any other result would mean that calls to the name go to someone else, and the test would
    // not be measuring silence.
    owns_ = result == 1;  // primary owner
  }
  SilentProvider(const SilentProvider&) = delete;
  SilentProvider& operator=(const SilentProvider&) = delete;
  ~SilentProvider() {
    if (connection_ != nullptr) {
      // Closing explicitly ends the connection now, and the bus frees the name with it; the unref
      // by itself closes nothing while another reference exists.
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
  }
  bool owns_name() const { return owns_; }

 private:
  // GDBus hands the filter ownership of the message, so a dropped one must be released here.
  // Without the filter GDBus would answer an unhandled call with an error, and the caller would
  // fail at once instead of waiting. Other messages pass, including the reply to RequestName.
  static GDBusMessage* drop_calls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
      g_object_unref(message);
      return nullptr;
    }
    return message;
  }

  GDBusConnection* connection_ = nullptr;
  bool owns_ = false;
};

using Clock = std::chrono::steady_clock;

long elapsed_ms(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Runs in the child process, against the bus its environment names: every
// step must fail or succeed as expected within the guard. Prints the error
// texts for the parent's pattern, writes the times to the report file, and
// exits 0 only when all held.
[[noreturn]] void probe_without_provider(bool expect_timeout) {
  std::FILE* report = std::fopen(std::getenv(kChildMarker), "w");
  // Collects the verdict over all steps. A failed step does not end the probe, so the report still
  // gets all three times.
  bool held = report != nullptr;

  auto start = Clock::now();
  std::string read_error = "<no error>";
  try {
    read_profile_secret("probe@host:22");
  } catch (const CommandError& error) {
    read_error = error.what();
  }
  long read_ms = elapsed_ms(start);
  held = held && read_ms < std::chrono::milliseconds(kGuard).count();
  // The lower bound shows that the read really waited for the provider. With the 2000 ms of the
  // expected text, anything under 1950 ms fails; the 50 ms allow for timer inaccuracy.
  if (expect_timeout) held = held && read_ms >= platform::kSecretServiceAnswerBound.count() - 50;

  start = Clock::now();
  std::string save_error = "<no error>";
  try {
    profile_save(Profile{"probe@host:22", "Probe", "host", 22, "user"}, runtime::SecretText::copy_of("pw"),
                 std::nullopt);
  } catch (const CommandError& error) {
    save_error = error.what();
  }
  long save_ms = elapsed_ms(start);
  // The same text as the read error shows that the save failed for the same reason, at the
  // keyring, and not on some other step.
  held = held && save_ms < std::chrono::milliseconds(kGuard).count() && save_error == read_error;
  // The save stopped at the store: no list was written.
  held = held && !fs::exists(*platform::data_dir() / "profiles.json");

  start = Clock::now();
  // Unlike the read and the save, the delete must succeed without a keyring: a profile must stay
  // removable when its secret cannot be reached.
  bool deleted = true;
  try {
    profile_delete("probe@host:22");
  } catch (const CommandError&) {
    deleted = false;
  }
  long delete_ms = elapsed_ms(start);
  held = held && deleted && delete_ms < std::chrono::milliseconds(kGuard).count();

  if (report != nullptr) {
    std::fprintf(report, "read_profile_secret %ld ms, profile_save %ld ms, profile_delete %ld ms", read_ms, save_ms,
                 delete_ms);
    std::fclose(report);
  }
  std::fprintf(stderr, "read: %s\nsave: %s\n", read_error.c_str(), save_error.c_str());
  std::fflush(stderr);
  // _Exit runs no destructors and flushes no streams, so the child does not clean up what it
  // shares with its parent. That is why the report is closed and stderr flushed by hand
  // beforehand.
  std::_Exit(held ? 0 : 1);
}

// The parent owns the bus, the data folder and, in one test, the silent provider. The child
// inherits both environment settings, runs the probe against them and exits inside the death test.
class NoProvider : public test::ProfileDataFolder {
 protected:
  // The child of a death test runs the test again from its start: it must
  // join the parent's bus, not start one of its own. Its environment tells.
  bool in_child() const { return in_child_; }

  void SetUp() override {
    // The threadsafe style starts the test program afresh instead of continuing in a bare fork,
    // which matters because GDBus runs a worker thread in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Read before the parent sets the same variable further down; later, the parent would take
    // itself for the child.
    in_child_ = std::getenv(kChildMarker) != nullptr;
    if (!on_path("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus)";
    // The child uses the parent's bus and data folder.
    if (in_child()) return;
    test::ProfileDataFolder::SetUp();
    bus_.emplace(root());
    ASSERT_FALSE(bus_->address().empty()) << "the private bus did not start";
    // Set after the bus is up and before the death test, so the child inherits the address. The
    // ScopedEnv objects live as long as the fixture needs them.
    bus_env_.emplace("DBUS_SESSION_BUS_ADDRESS", bus_->address());
    report_env_.emplace(kChildMarker, (root() / "report").string());
  }
  void TearDown() override {
    // Undone in reverse: the provider leaves while its bus still runs, the environment stops
    // naming the bus before it ends, and the folder goes last because it holds the bus's
    // configuration and socket.
    provider_.reset();
    report_env_.reset();
    bus_env_.reset();
    bus_.reset();
    test::ProfileDataFolder::TearDown();
  }

  // The parent's own measure, child start-up included, and the child's report.
  void expect_fast(bool expect_timeout, const std::string& pattern) {
    auto start = Clock::now();
    // The probe runs in the child; the parent sees only its exit code and its stderr, matched
    // against `pattern` as a regular expression. The times therefore travel through the report
    // file.
    EXPECT_EXIT(probe_without_provider(expect_timeout), ::testing::ExitedWithCode(0), pattern);
    long total = elapsed_ms(start);
    std::string report = read_file(root() / "report");
    std::printf("[ measured ] %s (child process in all: %ld ms)\n", report.c_str(), total);
    RecordProperty("timings", report);
  }

  std::optional<PrivateBus> bus_;
  std::optional<SilentProvider> provider_;

 private:
  bool in_child_ = false;
  std::optional<ScopedEnv> bus_env_;
  std::optional<ScopedEnv> report_env_;
};

TEST_F(NoProvider, NoSecretServiceOnTheBusFailsAtOnceWithTheText) {
  // No lower time bound here: the bus itself replies at once that nobody owns the name, so there
  // is no wait to prove.
  expect_fast(false,
              "read: Accès au trousseau impossible : The name org.freedesktop.secrets was not provided by any "
              "\\.service files\n");
  // The delete that followed went on without the store and wrote the list.
  EXPECT_EQ(read_file(profiles_file()), "{\n  \"profiles\": []\n}");
}

TEST_F(NoProvider, AProviderThatNeverAnswersFailsWithinTheBound) {
  // The child runs this body too, but the name is already held by the parent's connection on the
  // shared bus, and `bus_` is empty in the child.
  if (!in_child()) {
    provider_.emplace(bus_->address());
    ASSERT_TRUE(provider_->owns_name());
  }
  expect_fast(true,
              "read: Accès au trousseau impossible : no answer from the Secret Service "
              "\\(org\\.freedesktop\\.secrets\\) within 2000 ms\n");
}

}  // namespace
}  // namespace velmar::profiles
