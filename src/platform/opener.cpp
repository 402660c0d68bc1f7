/*
 * Hands URIs, folders and files to other desktop programs through GIO, GLib and D-Bus. The
 * launching functions answer "" on success and otherwise a text, usually taken from the GError.
 * Opening a folder and the fallback of reveal_in_file_manager both end in open_uri_with_desktop.
 * opener_may_open stands apart: the launching functions do not consult it, so a caller that needs
 * the check makes it first.
 */
#include "platform/opener.hpp"

#include <gio/gio.h>

#include <filesystem>

namespace velmar::platform {

namespace {

// Takes ownership of the error. The message belongs to the GError, so it is copied before the
// error is freed.
std::string take_message(GError* error, const char* fallback) {
  std::string message = error ? error->message : fallback;
  if (error) g_error_free(error);
  return message;
}

}  // namespace

bool opener_may_open(std::string_view url) {
  std::string text(url);
  const char* scheme = g_uri_peek_scheme(text.c_str());  // lower-cased, nullptr when there is none
  if (scheme == nullptr) return false;
  std::string_view name = scheme;
  // The 1 stands for the colon: "http:" has 5 characters, not more than 4 + 1, and is refused.
  return (name == "http" || name == "https" || name == "mailto") && text.size() > name.size() + 1;
}

std::string open_uri_with_desktop(std::string_view uri) {
  std::string text(uri);
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error)) return "";
  return take_message(error, "échec");
}

std::string open_folder_with_desktop(const std::string& path) {
  GFile* folder = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(folder);
  g_object_unref(folder);
  std::string error = open_uri_with_desktop(uri);
  g_free(uri);
  return error;
}

namespace {

// The application for a copy of a server file: never one that would run it.
GAppInfo* editor_for(const std::string& path) {
  // No file content is passed, so the type is guessed from the name alone.
  gboolean uncertain = FALSE;
  char* type = g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
  bool runnable = type == nullptr || g_content_type_can_be_executable(type) ||
                  g_content_type_is_a(type, "application/x-desktop");
  // An undetermined type counts as runnable and so goes to the plain-text application.
  GAppInfo* app = runnable ? nullptr : g_app_info_get_default_for_type(type, FALSE);
  g_free(type);
  // Also reached when the type has no default application. The result may still be null; otherwise
  // the caller owns a reference.
  return app != nullptr ? app : g_app_info_get_default_for_type("text/plain", FALSE);
}

}  // namespace

std::string open_in_editor(const std::string& path, const std::string& app) {
  GError* error = nullptr;
  if (!app.empty()) {
    // The path is one argv element, so spaces or quotes in it need no escaping. An empty answer
    // means the program was started, not that it opened the file.
    const char* argv[] = {app.c_str(), path.c_str(), nullptr};
    if (g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                      &error)) {
      return "";
    }
    return take_message(error, "échec");
  }
  GAppInfo* editor = editor_for(path);
  if (editor == nullptr) return "aucune application pour ce type de fichier";
  GFile* file = g_file_new_for_path(path.c_str());
  GList* files = g_list_append(nullptr, file);
  bool launched = g_app_info_launch(editor, files, nullptr, &error);
  // This frees the list cells but not the GFile they point to, which is released separately below.
  g_list_free(files);
  g_object_unref(file);
  g_object_unref(editor);
  return launched ? "" : take_message(error, "échec");
}

std::string reveal_in_file_manager(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  g_object_unref(file);
  std::string file_uri = uri;
  g_free(uri);

  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus != nullptr) {
    const char* uris[] = {file_uri.c_str(), nullptr};
    // The call blocks for at most 1000 ms, so a silent file manager delays the fallback by about a
    // second. The empty string is the startup id.
    GVariant* result = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &error);
    g_object_unref(bus);
    if (result != nullptr) {
      g_variant_unref(result);
      return "";
    }
  }
  // At most one error is pending, because the D-Bus call is made only when the bus connection
  // succeeded.
  if (error) g_error_free(error);
  // No file manager service: open the folder that holds the item.
  auto parent = std::filesystem::path(path).parent_path();
  // A bare file name has an empty parent path, for which the root folder is opened.
  GFile* folder = g_file_new_for_path(parent.empty() ? "/" : parent.c_str());
  char* folder_uri = g_file_get_uri(folder);
  g_object_unref(folder);
  std::string outcome = open_uri_with_desktop(folder_uri);
  g_free(folder_uri);
  return outcome;
}

}  // namespace velmar::platform
