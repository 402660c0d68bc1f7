#pragma once
// Files dragged from the desktop's file manager onto a window's view. The
// view reports enter, over, drop and leave to its own page ("window:file-drag")
// instead of letting WebKit open the dropped file; every other drag (text,
// links, images, drags that start inside the program) keeps WebKit's own
// handling. Main thread only.
#include "runtime/json_read.hpp"

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::platform {

// The local paths a text/uri-list names, as raw file-name bytes: file URIs of
// this machine only (no host, "localhost" or our own host name), %-escapes
// decoded, comments and blank lines skipped, a trailing "/" taken off.
std::vector<std::string> local_paths_from_uri_list(std::string_view uri_list);

// The "drop" payload for these paths at (x, y), or nullopt when none is left.
// The page takes paths as text: a path that is not UTF-8 cannot reach it
// intact and is left out.
std::optional<Json> drop_payload(int x, int y, const std::vector<std::string>& paths);

// Lets one position report through per interval; the others wait their turn.
class OverThrottle {
 public:
  explicit OverThrottle(std::int64_t interval_us) : interval_us_(interval_us) {}
  // 0 when a report offered at `now_us` may go at once (it then counts as
  // sent), otherwise how many microseconds it must wait.
  std::int64_t offer(std::int64_t now_us);
  void sent(std::int64_t now_us) { last_us_ = now_us; }
  void reset() { last_us_.reset(); }

 private:
  std::int64_t interval_us_;
  std::optional<std::int64_t> last_us_;
};

// Receives each payload: {"phase": "enter" | "over" | "drop" | "leave", "x",
// "y"} in the view's own pixels, with "paths" on "drop".
using FileDragReporter = std::function<void(const Json& payload)>;

// Call once per view, right after creating it (before anything else connects
// to its drag signals). The state lives as long as the view.
void attach_file_drops(WebKitWebView* view, FileDragReporter report);

}  // namespace velmar::platform
