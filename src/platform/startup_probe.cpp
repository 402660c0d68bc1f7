#include "platform/startup_probe.hpp"

#include "runtime/diag.hpp"

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace velmar::platform {
namespace {

double clock_ms(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// When this process started, in milliseconds of the wall clock (the page's
// time base), from the kernel's start time (boot clock, 1/CLK_TCK steps).
double process_start_epoch_ms() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long start_ticks = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 22) {
      start_ticks = std::stoull(field);
      break;
    }
  }
  double start_boot = static_cast<double>(start_ticks) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  return clock_ms(CLOCK_REALTIME) - (clock_ms(CLOCK_BOOTTIME) - start_boot);
}

double since_start_ms() {
  static const double start = process_start_epoch_ms();
  return clock_ms(CLOCK_REALTIME) - start;
}

bool probing() {
  static const bool on = std::getenv("VELMAR_STARTUP_PROBE") != nullptr;
  return on;
}

void mark(const char* name) { runtime::diag("startup-mark {} {:.0f}", name, since_start_ms()); }

// The page's side, run as soon as the document is committed: waits for the
// connect page's element, then for the frame that draws it to be painted (the
// next frame's callback runs after it), and answers with the page's times, in
// milliseconds of the wall clock.
constexpr char kPageScript[] = R"(
const painted = await new Promise((resolve) => {
  const afterFrame = () =>
    requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.timeOrigin + performance.now())));
  if (document.querySelector('[data-testid="connect-page"]')) return afterFrame();
  const watch = new MutationObserver(() => {
    if (!document.querySelector('[data-testid="connect-page"]')) return;
    watch.disconnect();
    afterFrame();
  });
  watch.observe(document, { childList: true, subtree: true });
});
const navigation = performance.getEntriesByType('navigation')[0];
const origin = performance.timeOrigin;
return JSON.stringify({
  origin,
  response: origin + (navigation ? navigation.responseEnd : 0),
  dom: origin + (navigation ? navigation.domContentLoadedEventEnd : 0),
  painted,
});
)";

void on_painted(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (error != nullptr) {
    runtime::diag("startup-probe failed: {}", error->message);
    g_error_free(error);
    return;
  }
  gchar* text = jsc_value_to_string(value);
  g_object_unref(value);
  // Page times are wall-clock milliseconds; each mark is printed against the process start.
  JSCContext* context = jsc_context_new();
  JSCValue* times = jsc_value_new_from_json(context, text);
  g_free(text);
  const double start = process_start_epoch_ms();
  auto at = [&](const char* name) {
    JSCValue* member = jsc_value_object_get_property(times, name);
    double ms = jsc_value_to_double(member) - start;
    g_object_unref(member);
    return ms;
  };
  runtime::diag("startup-mark page-origin {:.0f}", at("origin"));
  runtime::diag("startup-mark page-response {:.0f}", at("response"));
  runtime::diag("startup-mark page-dom-loaded {:.0f}", at("dom"));
  runtime::diag("first-paint-ms {:.0f}", at("painted"));
  g_object_unref(times);
  g_object_unref(context);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_STARTED) mark("load-started");
  if (event != WEBKIT_LOAD_COMMITTED) return;
  mark("load-committed");
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), nullptr);
  webkit_web_view_call_async_javascript_function(view, kPageScript, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_painted, nullptr);
}

}  // namespace

void startup_mark(const char* name) {
  if (probing()) mark(name);
}

void watch_first_paint(WebKitWebView* view) {
  if (!probing()) return;
  mark("view-created");
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace velmar::platform
