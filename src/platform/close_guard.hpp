#pragma once
// Holding a window's close while its page has something to ask first (a
// connected tab to leave). While the page holds the close, a close request
// (the title bar's button, the window manager, or the page's own "close")
// is handed to the page, which decides and then destroys the window itself.
// A page that reloads or whose web process dies lets go of the hold, so a
// window can never become impossible to close. Main thread only.
#include <webkit2/webkit2.h>

#include <functional>

namespace velmar::platform {

// Called when a close request is held for the page.
using CloseRequestReporter = std::function<void()>;

// Call once per window, with its view. The state lives as long as the window.
void attach_close_guard(GtkWindow* window, WebKitWebView* view, CloseRequestReporter report);

// Whether the page holds the window's close; windows start without a hold.
void set_close_held(GtkWindow* window, bool held);
bool close_held(GtkWindow* window);

}  // namespace velmar::platform
