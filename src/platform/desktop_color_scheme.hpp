#pragma once
// The desktop's light or dark preference, fed into GTK's
// "gtk-application-prefer-dark-theme" and kept current: WebKitGTK follows that
// setting live, so the page's `prefers-color-scheme` follows the desktop. The
// source is the Settings portal's org.freedesktop.appearance color-scheme, else
// GSettings' org.gnome.desktop.interface color-scheme; with neither (or no
// preference), GTK keeps its own value. Main thread only.
#include <gio/gio.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::platform {

enum class ColorScheme { no_preference, prefer_dark, prefer_light };

// The portal's value (a uint32 0, 1, 2, possibly inside variants) and the
// GSettings text; nullopt for anything else.
std::optional<ColorScheme> color_scheme_from_portal(GVariant* value);
std::optional<ColorScheme> color_scheme_from_gsettings(std::string_view value);

struct ColorSchemeSources {
  std::string bus_address;                        // empty: the session bus
  GSettingsBackend* gsettings_backend = nullptr;  // nullptr: the default one
};

class DesktopColorScheme {
 public:
  explicit DesktopColorScheme(ColorSchemeSources sources = {});
  ~DesktopColorScheme();
  DesktopColorScheme(const DesktopColorScheme&) = delete;
  DesktopColorScheme& operator=(const DesktopColorScheme&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velmar::platform
