#pragma once
#include <webkit2/webkit2.h>

namespace velmar::platform {

// With VELMAR_STARTUP_PROBE set, prints the time from process start to the
// page's first painted frame once the view has loaded (used by bench/startup).
void watch_first_paint(WebKitWebView* view);

}  // namespace velmar::platform
