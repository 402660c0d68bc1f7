/*
 * Follows a file drag over a web view and reports it to a callback as enter, over, drop and leave.
 * attach_file_drops ties one FileDrops to the view and routes four GTK drag signals to it. motion
 * starts following a drag and throttles its position reports, leave only schedules the end, drop
 * asks for the file list, and data_received turns that list into the final report. The followed
 * context, its last position and two pending GLib sources are shared by these steps, and
 * forget_drag clears the context and the sources whenever a drag ends.
 */
#include "platform/file_drops.hpp"

#include "runtime/diag.hpp"

#include <gtk/gtk.h>

#include <exception>
#include <memory>
#include <utility>

namespace velmar::platform {

namespace {

// About one report per frame at 60 Hz.
constexpr std::int64_t kOverIntervalUs = 16'000;

GQuark drops_quark() {
  static const GQuark quark = g_quark_from_static_string("velmar-file-drops");
  return quark;
}

GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

bool is_local_host(const char* host) {
  if (host == nullptr || *host == '\0') return true;
  return g_ascii_strcasecmp(host, "localhost") == 0 || g_ascii_strcasecmp(host, g_get_host_name()) == 0;
}

// Files from another program. A drag that starts inside the program (a link
// or an image of the page) has a source widget and stays WebKit's.
bool is_file_drag(GdkDragContext* context) {
  if (context == nullptr || gtk_drag_get_source_widget(context) != nullptr) return false;
  return g_list_find(gdk_drag_context_list_targets(context), uri_list_atom()) != nullptr;
}

bool offers_copy(GdkDragContext* context) { return (gdk_drag_context_get_actions(context) & GDK_ACTION_COPY) != 0; }

// Keeps the state of at most one drag. `current_` owns a reference while set, and `leave_due_` and
// `over_due_` are nonzero only while their source is pending. Both sources hold a bare `this`, so
// the destructor has to cancel them.
class FileDrops {
 public:
  explicit FileDrops(FileDragReporter report) : report_(std::move(report)) {}
  ~FileDrops() { forget_drag(); }
  FileDrops(const FileDrops&) = delete;
  FileDrops& operator=(const FileDrops&) = delete;

  // TRUE claims the drag and ends the signal's emission; FALSE passes it on to WebKit.
  gboolean motion(GdkDragContext* context, int x, int y, guint time) {
    if (!is_file_drag(context)) return FALSE;
    // Uploading copies; a source told "move" may delete the originals.
    if (!offers_copy(context)) {
      // Action 0 tells the source that a drop is refused here, yet the drag is still claimed so
      // that WebKit does not take it.
      gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
      return TRUE;
    }
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    if (context != current_) {
      // A different context means the previous drag is over: its leave goes out before the new
      // enter, so the page sees the two in order.
      if (current_ != nullptr) end_with_leave();
      current_ = GDK_DRAG_CONTEXT(g_object_ref(context));
      x_ = x;
      y_ = y;
      // The enter already carries a position, so it counts as a report and the first over waits
      // out the interval.
      throttle_.sent(g_get_monotonic_time());
      send("enter", x, y);
      return TRUE;
    }
    // Motion after a drag-leave shows that the drag is still here, so the scheduled leave is
    // dropped and the page hears nothing of it.
    cancel_source(leave_due_);
    x_ = x;
    y_ = y;
    if (over_due_ != 0) return TRUE;  // the waiting report takes the latest position
    std::int64_t wait = throttle_.offer(g_get_monotonic_time());
    if (wait == 0) {
      send("over", x, y);
    } else {
      // Microseconds are rounded up to whole milliseconds: a wait of 15,500 gives 16 ms and a wait
      // of 1 gives 1 ms. Rounding down could fire early, and on_over_due sends without asking the
      // throttle again.
      over_due_ = g_timeout_add(static_cast<guint>((wait + 999) / 1000), &FileDrops::on_over_due, this);
    }
    return TRUE;
  }

  void leave(GdkDragContext* context) {
    // Ignored are drags not being followed, the leave that belongs to a drop in progress, and a
    // repeat while one is already scheduled.
    if (context != current_ || dropping_ || leave_due_ != 0) return;
    // GTK sends drag-leave just before drag-drop: wait to see which one this is.
    leave_due_ = g_idle_add(&FileDrops::on_leave_due, this);
  }

  gboolean drop(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time) {
    if (!is_file_drag(context)) return FALSE;
    // Only a drag that motion has followed and that offers a copy may drop; any other is finished
    // as failed, without asking the source to delete anything.
    if (context != current_ || !offers_copy(context)) {
      gtk_drag_finish(context, FALSE, FALSE, time);
      return TRUE;
    }
    cancel_source(leave_due_);
    // An over still waiting would otherwise reach the page after the drop.
    cancel_source(over_due_);
    // Set before the data is requested, because data_received ignores anything that arrives while
    // this is false.
    dropping_ = true;
    x_ = x;
    y_ = y;
    gtk_drag_get_data(widget, context, uri_list_atom(), time);
    return TRUE;
  }

  void data_received(GdkDragContext* context, GtkSelectionData* selection, guint time) {
    // Data counts only for the followed drag and only once drop has asked for it.
    if (context != current_ || !dropping_) return;
    std::vector<std::string> paths;
    gint length = 0;
    const guchar* bytes = selection ? gtk_selection_data_get_data_with_length(selection, &length) : nullptr;
    if (bytes != nullptr && length > 0) {
      paths = local_paths_from_uri_list(std::string_view(reinterpret_cast<const char*>(bytes), length));
    }
    std::optional<Json> payload;
    try {
      payload = drop_payload(x_, y_, paths);
      // With three paths of which one is not UTF-8, `kept` is 2 and the message counts 1; without
      // a payload, all of them count as left out.
      std::size_t kept = payload ? (*payload)["paths"].size() : 0;
      if (kept < paths.size()) {
        runtime::diag("dépôt de fichiers : {} chemin(s) non UTF-8 laissé(s) de côté", paths.size() - kept);
      }
    } catch (const std::exception& error) {
      runtime::diag("dépôt de fichiers : {}", error.what());
    }
    // The source hears success only if a payload was made. The second flag stays FALSE so that it
    // never deletes the originals.
    gtk_drag_finish(context, payload ? TRUE : FALSE, FALSE, time);
    // Nothing usable was dropped: for the page the drag simply went away.
    if (payload) deliver(*payload);
    else send("leave", x_, y_);
    forget_drag();
  }

 private:
  static gboolean on_leave_due(gpointer data) {
    auto* self = static_cast<FileDrops*>(data);
    // The id is cleared first: end_with_leave reaches cancel_source, which must not remove the
    // source now running.
    self->leave_due_ = 0;
    self->end_with_leave();
    return G_SOURCE_REMOVE;
  }

  static gboolean on_over_due(gpointer data) {
    auto* self = static_cast<FileDrops*>(data);
    self->over_due_ = 0;
    // Records the real sending time, so a timer that fires late also pushes back the next report.
    self->throttle_.sent(g_get_monotonic_time());
    self->send("over", self->x_, self->y_);
    return G_SOURCE_REMOVE;
  }

  // Forgets the drag before reporting, so no drag is being followed when the callback runs.
  void end_with_leave() {
    int x = x_;
    int y = y_;
    forget_drag();
    send("leave", x, y);
  }

  // Can be called with no drag in progress: zero ids and a null context are skipped. The throttle
  // is reset too, so one drag's timing does not hold back the next.
  void forget_drag() {
    cancel_source(leave_due_);
    cancel_source(over_due_);
    if (current_ != nullptr) g_object_unref(current_);
    current_ = nullptr;
    dropping_ = false;
    throttle_.reset();
  }

  // Takes the id by reference to zero it, since removing an id that is already gone makes GLib log
  // a critical message.
  static void cancel_source(guint& source) {
    if (source != 0) g_source_remove(source);
    source = 0;
  }

  void send(const char* phase, int x, int y) {
    try {
      Json payload;
      payload["phase"] = phase;
      payload["x"] = x;
      payload["y"] = y;
      deliver(payload);
    } catch (const std::exception& error) {
      runtime::diag("dépôt de fichiers : {}", error.what());
    }
  }

  // The callers are entered from GTK and GLib, which are C code, so an exception from the callback
  // is logged here instead of unwinding through them.
  void deliver(const Json& payload) {
    try {
      report_(payload);
    } catch (const std::exception& error) {
      runtime::diag("dépôt de fichiers : {}", error.what());
    }
  }

  FileDragReporter report_;
  GdkDragContext* current_ = nullptr;  // the file drag being followed, referenced
  bool dropping_ = false;
  int x_ = 0;  // latest position of the current drag
  int y_ = 0;
  guint leave_due_ = 0;
  guint over_due_ = 0;
  OverThrottle throttle_{kOverIntervalUs};
};

}  // namespace

std::vector<std::string> local_paths_from_uri_list(std::string_view uri_list) {
  std::vector<std::string> paths;
  // GLib needs text ending in a zero byte, which a string_view does not promise.
  std::string text(uri_list);
  gchar** uris = g_uri_list_extract_uris(text.c_str());
  for (gchar** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
    gchar* host = nullptr;
    // Returns null for anything but a valid file URI, so web links in the list are skipped.
    gchar* file = g_filename_from_uri(*uri, &host, nullptr);
    // A file of another machine would name the wrong file here.
    if (file != nullptr && is_local_host(host)) {
      // "/home/a/" becomes "/home/a", while the root "/" keeps its only character.
      std::string path(file);
      while (path.size() > 1 && path.back() == '/') path.pop_back();
      paths.push_back(std::move(path));
    }
    g_free(file);
    g_free(host);
  }
  g_strfreev(uris);
  return paths;
}

std::optional<Json> drop_payload(int x, int y, const std::vector<std::string>& paths) {
  Json kept = Json::array();
  for (const auto& path : paths) {
    if (g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr)) kept.push_back(path);
  }
  if (kept.empty()) return std::nullopt;
  Json payload;
  payload["phase"] = "drop";
  payload["x"] = x;
  payload["y"] = y;
  payload["paths"] = std::move(kept);
  return payload;
}

// With an interval of 16,000 and a last report at 100,000, an offer at 104,000 gets 12,000 and
// changes nothing; one at 116,000 gets 0 and becomes the last report.
std::int64_t OverThrottle::offer(std::int64_t now_us) {
  if (last_us_ && now_us - *last_us_ < interval_us_) return interval_us_ - (now_us - *last_us_);
  last_us_ = now_us;
  return 0;
}

void attach_file_drops(WebKitWebView* view, FileDragReporter report) {
  auto drops = std::make_unique<FileDrops>(std::move(report));
  FileDrops* raw = drops.get();
  // The view now owns the object and deletes it when its data is cleared, so the handlers below
  // can use the bare pointer.
  g_object_set_qdata_full(G_OBJECT(view), drops_quark(), drops.release(),
                          +[](gpointer data) { delete static_cast<FileDrops*>(data); });

  // WebKit connects its own drag handlers to run after the ordinary ones, so
  // ours come first: a file drag ends each emission here and WebKit never
  // sees it (it would open the dropped file); any other drag goes on to it.
  g_signal_connect(view, "drag-motion",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer data)
                                  -> gboolean { return static_cast<FileDrops*>(data)->motion(context, x, y, time); }),
                   raw);
  g_signal_connect(view, "drag-leave",
                   G_CALLBACK(+[](GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
                     if (!is_file_drag(context)) return;
                     // drag-leave has no return value with which to claim it, so the emission is
                     // stopped by name to keep it from WebKit.
                     g_signal_stop_emission_by_name(widget, "drag-leave");
                     static_cast<FileDrops*>(data)->leave(context);
                   }),
                   raw);
  g_signal_connect(view, "drag-drop",
                   G_CALLBACK(+[](GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                                  gpointer data) -> gboolean {
                     return static_cast<FileDrops*>(data)->drop(widget, context, x, y, time);
                   }),
                   raw);
  g_signal_connect(view, "drag-data-received",
                   G_CALLBACK(+[](GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection,
                                  guint, guint time, gpointer data) {
                     if (!is_file_drag(context)) return;
                     // Also returns nothing, so it is stopped by name, even when data_received
                     // goes on to ignore the data.
                     g_signal_stop_emission_by_name(widget, "drag-data-received");
                     static_cast<FileDrops*>(data)->data_received(context, selection, time);
                   }),
                   raw);
}

}  // namespace velmar::platform
