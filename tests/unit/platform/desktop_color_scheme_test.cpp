// The memory backend is declared only for backend writers.
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>

#include "platform/desktop_color_scheme.hpp"

#include "main_loop_wait.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace velmar::platform {
namespace {

using test_support::run_main_loop_until;

// Only an unsigned 32-bit 0, 1 or 2 has a meaning, bare or wrapped in variants. Another number or
// type gives nullopt, which differs from no_preference: the source gave no usable answer.
TEST(DesktopColorSchemeValues, PortalValues) {
  struct Case {
    const char* name;
    GVariant* value;
    std::optional<ColorScheme> expected;
  };
  const Case cases[] = {
      {"0", g_variant_new_uint32(0), ColorScheme::no_preference},
      {"1", g_variant_new_uint32(1), ColorScheme::prefer_dark},
      {"2", g_variant_new_uint32(2), ColorScheme::prefer_light},
      {"3", g_variant_new_uint32(3), std::nullopt},
      {"1 inside a variant", g_variant_new_variant(g_variant_new_uint32(1)), ColorScheme::prefer_dark},
      {"2 inside two variants", g_variant_new_variant(g_variant_new_variant(g_variant_new_uint32(2))),
       ColorScheme::prefer_light},
      {"a signed 1", g_variant_new_int32(1), std::nullopt},
      {"a text", g_variant_new_string("1"), std::nullopt},
  };
  for (const Case& c : cases) {
    // The constructors return floating references. Sinking takes ownership, so the unref below
    // frees the value, and the nested ones with it.
    GVariant* value = g_variant_ref_sink(c.value);
    EXPECT_EQ(color_scheme_from_portal(value), c.expected) << c.name;
    g_variant_unref(value);
  }
  EXPECT_EQ(color_scheme_from_portal(nullptr), std::nullopt);
}

// The match is on the exact setting names: "dark" without its prefix gives nullopt, as the empty
// text does.
TEST(DesktopColorSchemeValues, GSettingsValues) {
  EXPECT_EQ(color_scheme_from_gsettings("default"), ColorScheme::no_preference);
  EXPECT_EQ(color_scheme_from_gsettings("prefer-dark"), ColorScheme::prefer_dark);
  EXPECT_EQ(color_scheme_from_gsettings("prefer-light"), ColorScheme::prefer_light);
  EXPECT_EQ(color_scheme_from_gsettings("dark"), std::nullopt);
  EXPECT_EQ(color_scheme_from_gsettings(""), std::nullopt);
}

// A private session bus. Bare, it has no service folder, so nothing is activated; with the desktop's services,
// it starts the installed ones (the portal, its GTK backend, dconf) in a desktop of its own: GNOME (which the GTK
// backend serves), its own configuration, runtime and home folders.
class TestBus {
 public:
  explicit TestBus(bool desktop_services = false) {
    folder_ = g_dir_make_tmp("velmar-bus-XXXXXX", nullptr);
    if (folder_.empty()) return;
    std::string config_arg = "--session";
    if (!desktop_services) {
      std::string config = folder_ + "/bus.conf";
      // The temporary stream closes at the end of this statement, so the whole configuration is on
      // disk before the daemon starts and reads it.
      std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << folder_
                            << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                               "<allow own=\"*\"/></policy></busconfig>";
      config_arg = "--config-file=" + config;
    }
    std::filesystem::create_directories(folder_ + "/run");
    // The runtime folder is meant to be accessible to its owner alone, as the XDG base directory
    // rules ask.
    std::filesystem::permissions(folder_ + "/run", std::filesystem::perms::owner_all);
    // This is a copy of the process environment. Each g_environ_setenv call takes the array and
    // returns the one to use from then on, hence the reassignments. The test process's own
    // variables do not change.
    environment_ = g_get_environ();
    environment_ = g_environ_setenv(environment_, "HOME", folder_.c_str(), TRUE);
    environment_ = g_environ_setenv(environment_, "XDG_CONFIG_HOME", (folder_ + "/config").c_str(), TRUE);
    environment_ = g_environ_setenv(environment_, "XDG_RUNTIME_DIR", (folder_ + "/run").c_str(), TRUE);
    environment_ = g_environ_setenv(environment_, "XDG_CURRENT_DESKTOP", "GNOME", TRUE);
    // An inherited backend choice, such as memory, would keep the gsettings tool and the portal's
    // backend from sharing one stored value.
    environment_ = g_environ_unsetenv(environment_, "GSETTINGS_BACKEND");
    // --nofork keeps the daemon under the pid that was spawned, which the destructor signals.
    // --print-address writes to standard output, which is read through the pipe below.
    const gchar* argv[] = {"dbus-daemon", config_arg.c_str(), "--nofork", "--print-address", nullptr};
    gint out = -1;
    // On failure address_ stays empty, which is how users of this class learn that there is no
    // bus.
    if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), environment_, G_SPAWN_SEARCH_PATH, nullptr,
                                  nullptr, &pid_, nullptr, &out, nullptr, nullptr)) {
      return;
    }
    // The daemon prints its address once it listens.
    FILE* stream = fdopen(out, "r");
    char line[1024] = {};
    // fgets blocks until the address line arrives, and g_strstrip removes its newline in place.
    if (std::fgets(line, sizeof line, stream) != nullptr) address_ = g_strstrip(line);
    std::fclose(stream);
    // Added only now, since the address was unknown before. Programs started later with
    // environment_, such as gsettings, then talk to this bus.
    environment_ = g_environ_setenv(environment_, "DBUS_SESSION_BUS_ADDRESS", address_.c_str(), TRUE);
  }
  ~TestBus() {
    g_strfreev(environment_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      g_spawn_close_pid(pid_);
    }
    if (folder_.empty()) return;
    // The document portal's mount in the runtime folder goes only once the portal has left with the bus.
    std::error_code busy;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // With an error_code, remove_all reports failure as the largest uintmax_t. The loop tries
    // again every 50 ms until the removal works or 20 seconds have passed.
    while (std::filesystem::remove_all(folder_, busy) == static_cast<std::uintmax_t>(-1) &&
           std::chrono::steady_clock::now() < deadline) {
      g_usleep(50000);
    }
  }
  const std::string& address() const { return address_; }
  const std::string& folder() const { return folder_; }

  // The desktop's own setting, written as a user would, through dconf on this bus.
  bool set_desktop_scheme(const char* value) {
    // The tool runs with environment_, so it writes to the private configuration folder and not to
    // that of the person running the tests. The result is true only if it started and also exited
    // with status zero.
    const gchar* argv[] = {"gsettings", "set", "org.gnome.desktop.interface", "color-scheme", value, nullptr};
    gint status = -1;
    return g_spawn_sync(nullptr, const_cast<gchar**>(argv), environment_, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                        nullptr, nullptr, &status, nullptr) &&
           g_spawn_check_wait_status(status, nullptr);
  }

 private:
  // Owned string array, freed with g_strfreev. It stays null when the constructor stops before
  // building it, which g_strfreev accepts.
  gchar** environment_ = nullptr;
  std::string folder_;
  std::string address_;
  // Stays 0 until the daemon has been spawned, and the destructor signals only a positive pid.
  GPid pid_ = 0;
};

// How the fake portal answers: current serves both methods, read_only rejects ReadOne as an
// unknown method, and without_appearance reports every setting as not found.
enum class PortalKind { current, read_only, without_appearance };

// Only org.freedesktop.portal.Settings' Read, ReadOne and SettingChanged, as the desktop's portal serves them.
class FakePortal {
 public:
  // Takes over the floating value it is given. The portal has a bus connection of its own, so the
  // follower meets it as a separate client. If a step fails, the object still exists, but ready()
  // stays false.
  FakePortal(const std::string& address, PortalKind kind, GVariant* value)
      : kind_(kind), value_(g_variant_ref_sink(value)) {
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (connection_ == nullptr) return;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.portal.Settings'>"
        "<method name='Read'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='v' direction='out'/></method>"
        "<method name='ReadOne'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='v' direction='out'/></method>"
        "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
        "</interface></node>",
        nullptr);
    static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
    // The object is registered before the name is requested, so whoever sees the name owned can
    // already call it. Calls are dispatched on this thread's main context, so the portal answers
    // only while the test runs the main loop.
    g_dbus_connection_register_object(connection_, "/org/freedesktop/portal/desktop", node->interfaces[0], &vtable,
                                      this, nullptr, nullptr);
    // The registration holds its own reference to the interface description, so the parsed node
    // can go.
    g_dbus_node_info_unref(node);
    // With flags 0 the bus neither replaces an existing owner nor refuses to queue. A name held
    // elsewhere gives outcome 2, and ready() then stays false.
    GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply != nullptr) {
      guint32 outcome = 0;
      g_variant_get(reply, "(u)", &outcome);
      owned_ = outcome == 1;  // the primary owner, not queued behind an earlier portal
      g_variant_unref(reply);
    }
  }
  ~FakePortal() {
    if (connection_ != nullptr) {
      // Released by a round trip, so the next portal of the test can own the name at once.
      GVariant* reply = g_dbus_connection_call_sync(
          connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
          g_variant_new("(s)", "org.freedesktop.portal.Desktop"), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
          nullptr, nullptr);
      if (reply != nullptr) g_variant_unref(reply);
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
    // Released outside the connection check, because the value is held even when connecting
    // failed.
    g_variant_unref(value_);
  }
  bool ready() const { return owned_; }

  // Stores the new value before announcing it, so that a read made in response to the signal
  // agrees with it. The caller's floating value is taken over, and value_ keeps its own reference
  // while the signal message holds another. Call it only once ready() is true.
  void change(GVariant* value) {
    g_variant_unref(value_);
    value_ = g_variant_ref_sink(value);
    g_dbus_connection_emit_signal(
        connection_, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged",
        g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme", value_), nullptr);
  }

 private:
  // Answers each call exactly once, as the return functions consume the invocation. The order of
  // the branches matters: a read_only portal rejects ReadOne before the setting's name is looked
  // at, just as a portal without that method would.
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakePortal*>(data);
    const gchar* space = nullptr;
    const gchar* key = nullptr;
    // "&s" borrows the texts from parameters, so they are not freed here.
    g_variant_get(parameters, "(&s&s)", &space, &key);
    bool read_one = g_str_equal(method, "ReadOne");
    if (read_one && self->kind_ == PortalKind::read_only) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "No such method");
    } else if (self->kind_ == PortalKind::without_appearance || !g_str_equal(space, "org.freedesktop.appearance") ||
               !g_str_equal(key, "color-scheme")) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                 "Requested setting not found");
    } else if (read_one) {
      // ReadOne puts the value in one variant, while Read below adds a second. For 1 the replies
      // hold <uint32 1> and <<uint32 1>>, so the follower has to unwrap both shapes.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", self->value_));
    } else {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", g_variant_new_variant(self->value_)));
    }
  }

  PortalKind kind_;
  // Holds a full reference, replaced by change() and dropped in the destructor.
  GVariant* value_;
  GDBusConnection* connection_ = nullptr;
  bool owned_ = false;
};

// The real GtkSettings of a display, a real bus and GSettings' schema in a memory backend.
class DesktopColorSchemeFollow : public ::testing::Test {
 protected:
  // Skips unless a display, a bus and the schema are there. The members built after a skip stay
  // null, which TearDown allows for.
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display: run under xvfb-run for GtkSettings";
    if (bus_.address().empty()) GTEST_SKIP() << "dbus-daemon did not start";
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE) : nullptr;
    // GSettings aborts the process on a missing schema or key, so both are checked before desktop_
    // is created.
    bool usable = schema != nullptr && g_settings_schema_has_key(schema, "color-scheme");
    if (schema != nullptr) g_settings_schema_unref(schema);
    if (!usable) GTEST_SKIP() << "no org.gnome.desktop.interface color-scheme (gsettings-desktop-schemas)";
    // desktop_ and the follower share this backend. A write through desktop_ therefore reaches the
    // follower as a change, and the user's stored settings are not touched.
    backend_ = g_memory_settings_backend_new();
    desktop_ = g_settings_new_with_backend("org.gnome.desktop.interface", backend_);
    // GtkSettings outlives a single test, so each starts from a known light value.
    set_gtk_dark(false);
  }
  void TearDown() override {
    // The follower goes first, since it was given the backend that is released below.
    follower_.reset();
    if (desktop_ != nullptr) g_object_unref(desktop_);
    if (backend_ != nullptr) g_object_unref(backend_);
  }

  static void set_gtk_dark(bool dark) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
  }
  static bool gtk_dark() {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark != FALSE;
  }
  // Runs the main loop until GTK's dark flag matches, and returns at once if it already does.
  // Tests therefore put the opposite value in place before they wait for a change.
  bool becomes(bool dark) {
    return run_main_loop_until([&] { return gtk_dark() == dark; });
  }

  // Assigning over a live follower would build the new one before destroying the old, so tests
  // that loop reset follower_ between passes.
  void follow(std::string address) {
    follower_ = std::make_unique<DesktopColorScheme>(ColorSchemeSources{std::move(address), backend_});
  }

  TestBus bus_;
  GSettingsBackend* backend_ = nullptr;
  GSettings* desktop_ = nullptr;
  std::unique_ptr<DesktopColorScheme> follower_;
};

TEST_F(DesktopColorSchemeFollow, FollowsThePortalFromTheStartAndLive) {
  // Both kinds must behave alike: with read_only the follower gets an error for ReadOne and has to
  // use Read.
  for (PortalKind kind : {PortalKind::current, PortalKind::read_only}) {
    SCOPED_TRACE(kind == PortalKind::current ? "ReadOne" : "Read only");
    set_gtk_dark(false);
    // The portal wins over GSettings.
    g_settings_set_string(desktop_, "color-scheme", "prefer-light");
    FakePortal portal(bus_.address(), kind, g_variant_new_uint32(1));
    ASSERT_TRUE(portal.ready());
    follow(bus_.address());
    EXPECT_TRUE(becomes(true));
    portal.change(g_variant_new_uint32(2));
    EXPECT_TRUE(becomes(false));
    portal.change(g_variant_new_uint32(1));
    EXPECT_TRUE(becomes(true));
    // Ends the follower before the portal leaves scope, so the next pass begins with neither.
    follower_.reset();
  }
}

TEST_F(DesktopColorSchemeFollow, NoPreferenceGivesBackGtksOwnValue) {
  // This is GTK's value before anything is followed. The portal's 2 turns it light, and the later
  // 0 must bring back this dark value, not leave the last one in place.
  set_gtk_dark(true);
  FakePortal portal(bus_.address(), PortalKind::current, g_variant_new_uint32(2));
  ASSERT_TRUE(portal.ready());
  follow(bus_.address());
  EXPECT_TRUE(becomes(false));
  portal.change(g_variant_new_uint32(0));
  EXPECT_TRUE(becomes(true));
}

TEST_F(DesktopColorSchemeFollow, FollowsGSettingsWhenNoPortalAnswers) {
  struct Case {
    const char* name;
    std::optional<PortalKind> portal;
    // Null when the case has no portal. Otherwise it is a floating value, which FakePortal takes
    // over.
    GVariant* value;
    bool reachable_bus;
  };
  const Case cases[] = {
      {"no portal on the bus", std::nullopt, nullptr, true},
      {"a portal without the appearance settings", PortalKind::without_appearance, g_variant_new_uint32(1), true},
      {"a portal answering an unknown value", PortalKind::current, g_variant_new_uint32(7), true},
      {"no bus at all", std::nullopt, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // GTK starts light in each pass, so turning dark shows that the GSettings value was read.
    set_gtk_dark(false);
    g_settings_set_string(desktop_, "color-scheme", "prefer-dark");
    std::unique_ptr<FakePortal> portal;
    if (c.portal) {
      portal = std::make_unique<FakePortal>(bus_.address(), *c.portal, c.value);
      ASSERT_TRUE(portal->ready());
    }
    // Nothing listens on this socket path, so connecting fails while GSettings must still be
    // followed.
    follow(c.reachable_bus ? bus_.address() : "unix:path=" + bus_.folder() + "/no-bus");
    EXPECT_TRUE(becomes(true));
    // Going light and dark again checks that changes are followed too, not only the starting
    // value.
    g_settings_set_string(desktop_, "color-scheme", "prefer-light");
    EXPECT_TRUE(becomes(false));
    g_settings_set_string(desktop_, "color-scheme", "prefer-dark");
    EXPECT_TRUE(becomes(true));
    follower_.reset();
  }
}

// Debian's xdg-desktop-portal with its GTK backend, which serves color-scheme from GSettings (Read only: no ReadOne).
TEST_F(DesktopColorSchemeFollow, FollowsTheDesktopsRealPortal) {
  if (!std::filesystem::exists("/usr/libexec/xdg-desktop-portal") ||
      !std::filesystem::exists("/usr/libexec/xdg-desktop-portal-gtk")) {
    GTEST_SKIP() << "xdg-desktop-portal and xdg-desktop-portal-gtk are not installed";
  }
  // A second bus, separate from the fixture's bare bus_, because only this one can start the
  // installed services.
  TestBus desktop(true);
  ASSERT_FALSE(desktop.address().empty());
  ASSERT_TRUE(desktop.set_desktop_scheme("prefer-dark"));
  // Our own GSettings stay at "default": only the portal can make GTK dark.
  follow(desktop.address());
  // Its first answer waits for the portal and its backend to start.
  EXPECT_TRUE(run_main_loop_until([] { return gtk_dark(); }, std::chrono::seconds(60)));
  // This change travels from dconf through the portal's backend and the portal to the follower,
  // with no shortcut through the memory backend.
  ASSERT_TRUE(desktop.set_desktop_scheme("prefer-light"));
  EXPECT_TRUE(becomes(false));
  ASSERT_TRUE(desktop.set_desktop_scheme("prefer-dark"));
  EXPECT_TRUE(becomes(true));
  // The bus is a local and ends before TearDown runs, so the follower has to let go of it here.
  follower_.reset();
}

}  // namespace
}  // namespace velmar::platform
