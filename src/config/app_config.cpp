/*
 * Holds the rules for serving the program's own pages and for what its windows may ask of the
 * shell. A request path is resolved to an embedded asset by resolve_asset, mime_type_for names a
 * content type from a path's extension, and content_security_policy builds the policy text.
 * Separately, window_may_call_plugin checks a window's label and the wanted operation against a
 * fixed list, and is_own_origin tells the program's own pages from other addresses. Nothing here
 * changes after the static tables are built.
 */
#include "config/app_config.hpp"

#include <array>
#include <cctype>
#include <unordered_map>
#include <unordered_set>

namespace velmar::config {

// Each script digest is appended as it stands, so script_digests() has to give it as a complete,
// quoted policy source. default-src covers the fetch directives not listed, but form-action and
// base-uri do not fall back to it and are therefore spelled out.
std::string content_security_policy() {
  std::string script_src = "script-src 'self'";
  for (auto digest : script_digests()) {
    script_src += ' ';
    script_src += digest;
  }
  // The bridge is a script-message handler, not a fetchable origin, so
  // connect-src names no command scheme.
  return "default-src 'self'; " + script_src +
         "; style-src 'self' 'unsafe-inline'; connect-src 'self' ipc:; img-src 'self' data:; "
         "font-src 'self' data:; worker-src blob:; frame-src 'none'; form-action 'none'; base-uri 'none'";
}

// Goes by the last extension only and is case-sensitive: "/a.tar.gz" is looked up as ".gz" and
// "/a.PNG" as ".PNG". Neither is in the table, so both give application/octet-stream.
std::string_view mime_type_for(std::string_view path) {
  static const std::unordered_map<std::string_view, std::string_view> types = {
      {".html", "text/html"},       {".js", "text/javascript"},   {".mjs", "text/javascript"},
      {".css", "text/css"},         {".json", "application/json"}, {".map", "application/json"},
      {".md", "text/markdown"},     {".txt", "text/plain"},        {".svg", "image/svg+xml"},
      {".png", "image/png"},        {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},        {".webp", "image/webp"},       {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},     {".woff", "font/woff"},        {".ttf", "font/ttf"},
      {".mp4", "video/mp4"},        {".wasm", "application/wasm"}, {".webmanifest", "application/manifest+json"},
  };
  auto slash = path.find_last_of('/');
  auto dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder name: "/v1.2/readme" has no extension, and
  // without this test "2/readme" would be taken as part of one.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  auto found = types.find(path.substr(dot));
  return found == types.end() ? "application/octet-stream" : found->second;
}

namespace {

// Answers 0 to 15, or -1 for a character that is not a hex digit; percent_decode relies on the
// negative value to spot a malformed escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes in a single pass, so "%2541" becomes "%41" and not "A". An escape that is cut short or
// has a bad digit is copied unchanged, and '+' stays '+'.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: in "%41" the second is at index 2 and the size is 3,
    // while "%4" fails the test and is kept as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hex_value(text[i + 1]);
      int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own step then passes the '%'.
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

// Turns a request path into a key for find_asset and answers null only if none of the candidates
// exists, the index page included.
const AssetEntry* resolve_asset(std::string_view request_path) {
  auto query = request_path.find_first_of("?#");
  // Cut before decoding, so an escaped "%3F" or "%23" stays part of the path and does not start a
  // query or fragment.
  if (query != std::string_view::npos) request_path = request_path.substr(0, query);
  std::string path = percent_decode(request_path);
  while (!path.empty() && path.back() == '/') path.pop_back();
  // Keys start with a slash, so one is put back when trimming has emptied the path, as it does for
  // "/".
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  // The first hit wins. "/docs/?x=1" tries "/docs", "/docs.html", "/docs/index.html" and last
  // "/index.html", so an unknown path gets the index page.
  for (const std::string& key : {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
    if (const AssetEntry* entry = find_asset(key)) return entry;
  }
  return nullptr;
}

namespace {

// The shell operations open to the program's windows.
const std::unordered_map<std::string_view, std::unordered_set<std::string_view>>& permission_set() {
  // Built at the first call and shared from then on. The views point at string literals, which
  // live as long as the program. An operation is allowed only if it stands under its own group:
  // "close" is listed for "window" and "resources", and that grants it to no other group.
  static const std::unordered_map<std::string_view, std::unordered_set<std::string_view>> set = {
      {"app",
       {"bundle_type", "identifier", "register_listener", "remove_listener", "supports_multiple_windows", "version",
        "tauri_version"}},
      {"dialog", {"open"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append", "create_default", "insert", "is_checked", "is_enabled", "items", "popup", "prepend", "remove",
        "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu",
        "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
      {"notification",
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
        "is_permission_granted", "list_channels", "notify", "permission_state", "register_action_types",
        "register_listener", "remove_active", "remove_listener", "request_permission", "show"}},
      {"opener", {"open_url", "reveal_item_in_dir"}},
      {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
      {"process", {"exit", "restart"}},
      {"resources", {"close"}},
      {"store",
       {"clear", "delete", "entries", "get", "get_store", "has", "keys", "length", "load", "reload", "reset", "save",
        "set", "values"}},
      {"tray",
       {"get_by_id", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
      {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"activity_name", "available_monitors", "close", "current_monitor", "cursor_position", "destroy",
        "get_all_windows", "hide_tooltip",
        "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
        "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
        "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point", "outer_position",
        "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "set_close_guard", "set_title", "theme", "title"}},
  };
  return set;
}

// extra_window_spec labels windows "w2", "w3" and so on, so the leading 'w' is what marks them
// here. If that prefix changes, change this test too, or those windows lose their plugin calls.
// The empty check protects front().
bool is_program_window(std::string_view label) {
  return label == kMainLabel || (!label.empty() && label.front() == 'w');
}

}  // namespace

// Refuses by default: an unknown window, group or operation gives false. Names are compared
// exactly, case included.
bool window_may_call_plugin(std::string_view label, std::string_view group, std::string_view operation) {
  if (!is_program_window(label)) return false;
  const auto& set = permission_set();
  auto found = set.find(group);
  return found != set.end() && found->second.count(operation) > 0;
}

bool is_own_origin(std::string_view uri) {
  static constexpr std::string_view prefix = "velmar://localhost";
  // substr shortens the count for a uri smaller than the prefix, so such a uri compares unequal
  // and is refused without an exception.
  if (uri.substr(0, prefix.size()) != prefix) return false;
  if (uri.size() == prefix.size()) return true;
  // The host has to end right after the prefix. A longer host such as "localhostx" fails on the
  // 'x', and a port fails on its ':'.
  char next = uri[prefix.size()];
  return next == '/' || next == '?' || next == '#';
}

}  // namespace velmar::config
