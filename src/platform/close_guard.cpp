/*
 * Keeps a held flag with each window and uses it to stop "delete-event". A held close is reported
 * and goes no further; otherwise GTK destroys the window as usual. A new load or the end of the
 * web process clears the flag. For a window without a guard, setting does nothing and asking
 * answers false.
 */
#include "platform/close_guard.hpp"

#include <memory>
#include <utility>

namespace velmar::platform {

namespace {

GQuark guard_quark() {
  static const GQuark quark = g_quark_from_static_string("velmar-close-guard");
  return quark;
}

struct CloseGuard {
  CloseRequestReporter report;
  bool held = false;
};

CloseGuard* guard_of(GtkWindow* window) {
  return window == nullptr ? nullptr : static_cast<CloseGuard*>(g_object_get_qdata(G_OBJECT(window), guard_quark()));
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* guard = static_cast<CloseGuard*>(data);
  // FALSE lets GTK go on to destroy the window; TRUE ends the event here.
  if (!guard->held) return FALSE;
  guard->report();
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer window) {
  // A new document starts without the old one's hold.
  if (event == WEBKIT_LOAD_STARTED) set_close_held(GTK_WINDOW(window), false);
}

void on_process_gone(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer window) {
  set_close_held(GTK_WINDOW(window), false);
}

}  // namespace

void attach_close_guard(GtkWindow* window, WebKitWebView* view, CloseRequestReporter report) {
  auto guard = std::make_unique<CloseGuard>();
  guard->report = std::move(report);
  CloseGuard* raw = guard.get();
  // The window now owns the guard, and `raw` stays valid for the handler as long as that data
  // does. A second attach would free this guard while the first handler still points to it.
  g_object_set_qdata_full(G_OBJECT(window), guard_quark(), guard.release(),
                          +[](gpointer data) { delete static_cast<CloseGuard*>(data); });
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), raw);
  // Tied to the window: a view that outlives it no longer reaches the guard.
  g_signal_connect_object(view, "load-changed", G_CALLBACK(on_load_changed), window, GConnectFlags{});
  g_signal_connect_object(view, "web-process-terminated", G_CALLBACK(on_process_gone), window, GConnectFlags{});
}

void set_close_held(GtkWindow* window, bool held) {
  if (auto* guard = guard_of(window)) guard->held = held;
}

bool close_held(GtkWindow* window) {
  auto* guard = guard_of(window);
  return guard != nullptr && guard->held;
}

}  // namespace velmar::platform
