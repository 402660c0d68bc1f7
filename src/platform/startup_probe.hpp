#pragma once
#include <webkit2/webkit2.h>

namespace velmar::platform {

// With VELMAR_STARTUP_PROBE set, prints how long after the process started
// the connect page's first frame was painted ("first-paint-ms"), with the
// marks on the way ("startup-mark"), for bench/startup.
void watch_first_paint(WebKitWebView* view);

// With VELMAR_STARTUP_PROBE set, prints one "startup-mark" now.
void startup_mark(const char* name);

}  // namespace velmar::platform
