/*
 * Follows the desktop's light or dark preference and mirrors it into GTK's dark theme setting.
 * Start-up is asynchronous: it connects to a bus, subscribes to the portal's change signal and
 * asks for the current value. Without a bus or a usable answer, GSettings is read and watched
 * instead. Whatever the source, the value becomes a ColorScheme and ends in `apply`. The callbacks
 * carry a raw State pointer, so the destructor cancels and disconnects them.
 */
#include "platform/desktop_color_scheme.hpp"

#include "runtime/thread_checker.hpp"

#include <gtk/gtk.h>

#include <filesystem>

namespace velmar::platform {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
constexpr const char* kGSettingsSchema = "org.gnome.desktop.interface";
// The first call starts an activatable portal and its backends, slow on a busy machine; past this, GSettings answers.
constexpr int kPortalTimeoutMs = 25000;

bool cancelled(const GError* error) { return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

// Without a session bus address GIO would autolaunch a private bus, which holds no portal.
bool session_bus_known() {
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return true;
  // The error_code overload makes a folder that cannot be examined count as having no bus instead
  // of throwing.
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::path(g_get_user_runtime_dir()) / "bus", ignored);
}

}  // namespace

// Peels the variants off until a plain value is left, so 1 inside two variants still gives
// prefer_dark. Another type, or a number above 2, gives nullopt, which callers treat as no answer
// and not as "no preference". The caller keeps its own reference to `value`.
std::optional<ColorScheme> color_scheme_from_portal(GVariant* value) {
  if (value == nullptr) return std::nullopt;
  GVariant* inner = g_variant_ref(value);
  // Read wraps the value in one more variant than ReadOne and SettingChanged.
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* next = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = next;
  }
  std::optional<ColorScheme> scheme;
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) {
    switch (g_variant_get_uint32(inner)) {
      case 0:
        scheme = ColorScheme::no_preference;
        break;
      case 1:
        scheme = ColorScheme::prefer_dark;
        break;
      case 2:
        scheme = ColorScheme::prefer_light;
        break;
      default:
        break;
    }
  }
  g_variant_unref(inner);
  return scheme;
}

std::optional<ColorScheme> color_scheme_from_gsettings(std::string_view value) {
  if (value == "default") return ColorScheme::no_preference;
  if (value == "prefer-dark") return ColorScheme::prefer_dark;
  if (value == "prefer-light") return ColorScheme::prefer_light;
  return std::nullopt;
}

// Its address is the user data of the pending calls and signal handlers, so it must not move while
// they exist.
struct DesktopColorScheme::State {
  ColorSchemeSources sources;
  runtime::ThreadChecker main_thread;
  GCancellable* cancellable = g_cancellable_new();
  GDBusConnection* bus = nullptr;
  guint subscription = 0;
  GSettings* settings = nullptr;
  gulong changed_handler = 0;
  gboolean gtk_own = FALSE;  // GTK's value before ours, kept for "no preference"

  void apply(ColorScheme scheme) {
    VELMAR_ASSERT_ON_OWNER(main_thread);
    GtkSettings* gtk = gtk_settings_get_default();
    if (gtk == nullptr) return;
    // If GTK's setting was TRUE at the start, prefer_light turns it to FALSE and a later
    // no_preference brings TRUE back.
    gboolean dark = scheme == ColorScheme::prefer_dark ? TRUE : scheme == ColorScheme::prefer_light ? FALSE : gtk_own;
    gboolean now = FALSE;
    g_object_get(gtk, "gtk-application-prefer-dark-theme", &now, nullptr);
    // Setting an equal value could still notify and restyle the widgets for nothing.
    if (now != dark) g_object_set(gtk, "gtk-application-prefer-dark-theme", dark, nullptr);
  }

  void start() {
    if (GtkSettings* gtk = gtk_settings_get_default()) {
      // Has to be read before the first `apply`, which may overwrite it.
      g_object_get(gtk, "gtk-application-prefer-dark-theme", &gtk_own, nullptr);
    }
    // A given address takes precedence over the session bus. The message-bus flag makes GIO
    // register with the bus, which a direct connection would not do by itself.
    if (!sources.bus_address.empty()) {
      g_dbus_connection_new_for_address(
          sources.bus_address.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, cancellable, on_address_bus, this);
    } else if (session_bus_known()) {
      g_bus_get(G_BUS_TYPE_SESSION, cancellable, on_session_bus, this);
    } else {
      follow_gsettings();
    }
  }

  static void on_session_bus(GObject*, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    on_bus(g_bus_get_finish(result, &error), error, data);
  }
  static void on_address_bus(GObject*, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    on_bus(g_dbus_connection_new_for_address_finish(result, &error), error, data);
  }
  // No bus is no failure: GSettings may still answer.
  static void on_bus(GDBusConnection* connection, GError* error, gpointer data) {
    // Noted before the error is freed, and tested before `data` is used.
    bool gone = cancelled(error);
    if (error != nullptr) g_error_free(error);
    if (gone) return;  // `data` died with its owner
    auto* self = static_cast<State*>(data);
    if (connection == nullptr) {
      self->follow_gsettings();
    } else {
      self->follow_portal(connection);
    }
  }

  void follow_portal(GDBusConnection* connection) {
    // Takes over the reference from the finish call; the destructor releases it.
    bus = connection;
    // Subscribing before reading leaves no gap in which a change could be missed. The namespace is
    // matched as the signal's first argument, so only the key is left for the handler to check.
    subscription =
        g_dbus_connection_signal_subscribe(bus, kPortalName, kSettingsInterface, "SettingChanged", kPortalPath,
                                           kNamespace, G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, this, nullptr);
    read("ReadOne");
  }

  void read(const char* method) {
    // A reply of any type other than "(v)" comes back as an error, so `on_reply` can take child 0
    // without checking.
    g_dbus_connection_call(bus, kPortalName, kPortalPath, kSettingsInterface, method,
                           g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
                           kPortalTimeoutMs, cancellable, g_str_equal(method, "ReadOne") ? on_read_one : on_read, this);
  }

  static void on_read_one(GObject* source, GAsyncResult* result, gpointer data) {
    on_reply(source, result, data, true);
  }
  static void on_read(GObject* source, GAsyncResult* result, gpointer data) { on_reply(source, result, data, false); }

  static void on_reply(GObject* source, GAsyncResult* result, gpointer data, bool read_one) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (cancelled(error)) {
      g_error_free(error);
      return;
    }
    auto* self = static_cast<State*>(data);
    // Portals before ReadOne (version 2) only have Read.
    bool older_portal = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
    if (error != nullptr) g_error_free(error);
    // Only the first attempt may fall back, so an unknown "Read" goes on to GSettings instead of
    // looping.
    if (read_one && older_portal) {
      self->read("Read");
      return;
    }
    std::optional<ColorScheme> scheme;
    if (reply != nullptr) {
      GVariant* value = g_variant_get_child_value(reply, 0);
      scheme = color_scheme_from_portal(value);
      g_variant_unref(value);
      g_variant_unref(reply);
    }
    // A timeout, an absent portal and an unknown value all lead to GSettings. The subscription
    // stays in place, so a later portal signal is still applied.
    if (scheme) {
      self->apply(*scheme);
    } else {
      self->follow_gsettings();
    }
  }

  static void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                 GVariant* parameters, gpointer data) {
    // g_variant_get requires the format to match the type, so a signal of another shape is dropped
    // first.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    // "&s" borrows the key from `parameters`, while "v" hands over a new reference, the only thing
    // to release here.
    g_variant_get(parameters, "(&s&sv)", nullptr, &key, &value);
    std::optional<ColorScheme> scheme = g_str_equal(key, kKey) ? color_scheme_from_portal(value) : std::nullopt;
    g_variant_unref(value);
    if (scheme) static_cast<State*>(data)->apply(*scheme);
  }

  void follow_gsettings() {
    if (settings != nullptr) return;
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    // Creating a GSettings for a schema that is not installed ends the program, as does reading an
    // unknown key, so both are looked up first.
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kGSettingsSchema, TRUE) : nullptr;
    if (schema == nullptr) return;
    if (g_settings_schema_has_key(schema, kKey)) {
      settings = g_settings_new_full(schema, sources.gsettings_backend, nullptr);
      changed_handler = g_signal_connect(settings, "changed::color-scheme", G_CALLBACK(on_gsettings_changed), this);
      // Applies the current value at once. The read also has to follow the connection, since
      // GSettings promises change signals only for keys read after a handler was connected.
      on_gsettings_changed(settings, kKey, this);
    }
    g_settings_schema_unref(schema);
  }

  static void on_gsettings_changed(GSettings* settings, const gchar*, gpointer data) {
    gchar* text = g_settings_get_string(settings, kKey);
    std::optional<ColorScheme> scheme = color_scheme_from_gsettings(text);
    g_free(text);
    if (scheme) static_cast<State*>(data)->apply(*scheme);
  }

  ~State() {
    // Calls still pending then finish as cancelled, and their callbacks return without touching
    // this State.
    g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
    // Needs the connection, so it comes before the bus reference is dropped.
    if (subscription != 0) g_dbus_connection_signal_unsubscribe(bus, subscription);
    if (bus != nullptr) g_object_unref(bus);
    if (settings != nullptr) {
      // The handler is removed explicitly because another reference could keep the settings object
      // alive longer than this State.
      g_signal_handler_disconnect(settings, changed_handler);
      g_object_unref(settings);
    }
  }
};

DesktopColorScheme::DesktopColorScheme(ColorSchemeSources sources) : state_(std::make_unique<State>()) {
  state_->sources = std::move(sources);
  // The sources and the owning thread must be set before `start`: with no session bus it reaches
  // `apply` directly, and `apply` checks the thread.
  state_->main_thread.bind();
  state_->start();
}

// Defined here, where State is a complete type, as unique_ptr needs to delete it.
DesktopColorScheme::~DesktopColorScheme() = default;

}  // namespace velmar::platform
