/*
 * Keeps one GTK window with one WebKit view per label, on a shared web context, and carries JSON
 * between the pages and the program. create_window builds the view, then the window record its
 * signal handlers point to, and loads the page last. Page messages arrive through the `ipc`
 * handler and reach on_message with their window's label. In the other direction, events and
 * channel messages become JavaScript text on the calling thread, pass through post, and are
 * evaluated by deliver_script on the main loop. A destroyed window leaves the map at once, but its
 * record is freed on a later idle turn.
 */
#include "platform/web_host.hpp"

#include "config/app_config.hpp"
#include "platform/asset_scheme.hpp"
#include "platform/channel_packet.hpp"
#include "platform/close_guard.hpp"
#include "platform/file_drops.hpp"
#include "platform/folders.hpp"
#include "platform/navigation_policy.hpp"
#include "platform/startup_probe.hpp"
#include "runtime/diag.hpp"

#include <fmt/format.h>

#include <utility>

namespace velmar::platform {

namespace {

// Without a GPU render node, WebKit's accelerated path runs on software GL,
// which measured here at twice the start-up time and +90 MB per window.
bool has_gpu_render_node() {
  // A folder that is missing or cannot be read counts as having no GPU. An entry such as
  // renderD128 matches, while card0 does not.
  GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
  if (dir == nullptr) return false;
  bool found = false;
  while (const char* name = g_dir_read_name(dir)) {
    if (g_str_has_prefix(name, "renderD")) found = true;
  }
  g_dir_close(dir);
  return found;
}

// JSON text that is pasted into scripts as a JavaScript literal. Invalid UTF-8 is replaced by
// U+FFFD, where the default handler would throw.
std::string script_json(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Runs before any page script, in the top frame only: who this window is.
// Injected into the top frame only. Besides the window's identity, it seals the bridge: each message goes out
// wrapped with the view's token, which nested frames (their own handler, no script) cannot add. The prototype
// is changed, not the handler: the handler's script object may be collected and made anew, the prototype lives
// as long as the document.
std::string identity_script(const std::string& label, const std::string& token) {
  // The original postMessage is kept in the closure and called with the real handler as `this`.
  // Its promise is returned, so the page still receives the reply. Both properties are made
  // non-writable and non-configurable so that later scripts cannot redefine them.
  Json identity = {{"label", label}, {"version", std::string(config::kVersion)}};
  return "Object.defineProperty(window,'__VELMAR__',{value:Object.freeze(" + script_json(identity) +
         "),writable:false,configurable:false});"
         "(()=>{const h=window.webkit&&window.webkit.messageHandlers&&window.webkit.messageHandlers.ipc;if(!h)return;"
         "const p=Object.getPrototypeOf(h);const post=p.postMessage;const frame=" +
         script_json(token) +
         ";Object.defineProperty(p,'postMessage',{value:function(call){return post.call(this,{frame,call});},"
         "writable:false,configurable:false});})();";
}

// Two random UUIDs of 36 characters each give a token of 72. GLib allocates the strings, so they
// are released with g_free.
std::string new_bridge_token() {
  gchar* first = g_uuid_string_random();
  gchar* second = g_uuid_string_random();
  std::string token = std::string(first) + second;
  g_free(first);
  g_free(second);
  return token;
}

// The `&&` test makes the script do nothing in a page that has not defined its receiver yet. The
// name is quoted as JSON too: event "ready" with an empty object gives
// window.__velmarEvent&&window.__velmarEvent("ready",{});
std::string event_script(std::string_view event, const Json& payload) {
  return "window.__velmarEvent&&window.__velmarEvent(" + script_json(std::string(event)) + "," +
         script_json(payload) + ");";
}

// A heap box that lets a std::function travel through GLib's single gpointer. free_posted deletes
// it when the source is removed.
struct PostedWork {
  std::function<void()> work;
};

// Called from GLib's C code, which an exception must not unwind through, so a failure is logged
// here and the loop carries on. G_SOURCE_REMOVE makes the work run once.
gboolean run_posted(gpointer data) {
  auto* posted = static_cast<PostedWork*>(data);
  try {
    posted->work();
  } catch (const std::exception& error) {
    runtime::diag("travail du fil principal interrompu : {}", error.what());
  }
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<PostedWork*>(data); }

WebKitWebContext* make_context(bool automation) {
  auto data = data_dir();
  auto cache = cache_dir();
  std::string data_path = data ? (*data / "webview").string() : std::string();
  std::string cache_path = cache ? (*cache / "webview").string() : std::string();
  // Without a data folder the session is ephemeral: the views still work, but nothing they store
  // outlives the process.
  WebKitWebsiteDataManager* manager =
      data ? webkit_website_data_manager_new("base-data-directory", data_path.c_str(), "base-cache-directory",
                                             cache_path.c_str(), nullptr)
           : webkit_website_data_manager_new_ephemeral();
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  // The context holds its own reference to the manager, so the one from its creation is given up.
  g_object_unref(manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_asset_scheme(context);
  webkit_web_context_set_automation_allowed(context, automation ? TRUE : FALSE);
  return context;
}

}  // namespace

WebHost::WebHost(HostOptions options) : options_(options) {
  // Bound first, because the ownership assertions in the other methods compare against this
  // thread.
  main_thread_.bind();
  context_ = make_context(options_.automation);
  if (options_.automation) {
    g_signal_connect(context_, "automation-started", G_CALLBACK(&WebHost::on_automation_started), this);
  }
}

WebHost::~WebHost() {
  // The handlers go before the widget. Otherwise destroying it would call on_window_destroyed,
  // which erases from the map this loop is walking and may fire the last-window callback.
  for (auto& [label, window] : windows_) {
    if (window->gtk_window != nullptr) {
      g_signal_handlers_disconnect_by_data(window->gtk_window, window.get());
      gtk_widget_destroy(window->gtk_window);
    }
  }
  windows_.clear();
  g_object_unref(context_);
}

void WebHost::open_main_window() {
  VELMAR_ASSERT_ON_OWNER(main_thread_);
  // Under a driver the session asks for the first view itself.
  if (options_.automation) return;
  platform::WindowSpec window_plan{std::string(config::kMainLabel), std::string(config::kWindowTitle),
                       std::string(config::kWindowPage), config::kWindowWidth, config::kWindowHeight};
  create_window(window_plan);
}

void WebHost::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "velmar");
  webkit_application_info_set_version(info, 1, 4, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&WebHost::on_automation_create_view), self);
}

WebKitWebView* WebHost::on_automation_create_view(WebKitAutomationSession*, gpointer self) {
  auto* host = static_cast<WebHost*>(self);
  auto found = host->windows_.find(std::string(config::kMainLabel));
  // A repeated request from the driver gets the existing main view, since create_window throws on
  // a label already in use.
  if (found != host->windows_.end()) return found->second->view;
  platform::WindowSpec window_plan{std::string(config::kMainLabel), std::string(config::kWindowTitle),
                       std::string(config::kWindowPage), config::kWindowWidth, config::kWindowHeight};
  host->create_window(window_plan);
  return host->windows_.at(window_plan.label)->view;
}

// Builds a view that is not yet in any window. The result carries a floating reference, which
// gtk_container_add in add_window takes over.
WebKitWebView* WebHost::create_view(const std::string& label) {
  VELMAR_ASSERT_ON_OWNER(main_thread_);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // One token per view, placed both in the injected script and in the view's data, so that a
  // received message can be matched with the view it claims to come from.
  const std::string token = new_bridge_token();
  WebKitUserScript* identity =
      webkit_user_script_new(identity_script(label, token).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, identity);
  webkit_user_script_unref(identity);
  // Main world only: workers and other worlds never see the bridge.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "ipc", nullptr);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                            content, "is-controlled-by-automation",
                                            options_.automation ? TRUE : FALSE, nullptr));
  // The view keeps the content manager alive from here on.
  g_object_unref(content);
  g_object_set_data_full(G_OBJECT(view), kBridgeTokenKey, g_strdup(token.c_str()), g_free);

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // The folder is read once per process, and later windows reuse the answer.
  static const bool gpu = has_gpu_render_node();
  if (!gpu) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  install_navigation_policy(view);
  // The callback holds a bare `this`, so the host must outlive the view. The label is captured by
  // value.
  attach_file_drops(view, [this, label](const Json& payload) { emit_to(label, "window:file-drag", payload); });
  return view;
}

// Stores the record under its label and replaces whatever was there, so the label must be free;
// create_window checks that beforehand.
WebHost::Window& WebHost::add_window(const platform::WindowSpec& window_plan, WebKitWebView* view) {
  VELMAR_ASSERT_ON_OWNER(main_thread_);
  auto window = std::make_unique<Window>();
  window->label = window_plan.label;
  window->view = view;
  window->host = this;
  window->gtk_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window->gtk_window), window_plan.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window->gtk_window), window_plan.width, window_plan.height);
  // A position is applied only when both coordinates are given; otherwise placement is left to the
  // window manager.
  if (window_plan.x && window_plan.y) gtk_window_move(GTK_WINDOW(window->gtk_window), *window_plan.x, *window_plan.y);
  gtk_container_add(GTK_CONTAINER(window->gtk_window), GTK_WIDGET(view));
  attach_close_guard(GTK_WINDOW(window->gtk_window), view, [this, label = window_plan.label] {
    emit_to(label, "window:close-requested", Json::object());
  });

  // Moving the unique_ptr into the map does not move the Window itself, so this pointer stays
  // valid as signal data. It is also the key by which the handlers are disconnected later.
  Window* raw = window.get();
  g_signal_connect(window->gtk_window, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* self = static_cast<Window*>(data);
                     if (self->host->focus_listener_) self->host->focus_listener_(self->label);
                     // FALSE lets GTK go on with its own focus handling.
                     return FALSE;
                   }),
                   raw);
  g_signal_connect(window->gtk_window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* self = static_cast<Window*>(data);
                     // Cleared before the host is told, so that lookups made from now on treat the
                     // window as gone.
                     self->gtk_window = nullptr;
                     self->host->on_window_destroyed(self->label);
                   }),
                   raw);
  auto* content = webkit_web_view_get_user_content_manager(view);
  g_signal_connect(content, "script-message-with-reply-received::ipc",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                  gpointer data) -> gboolean {
                     auto* self = static_cast<Window*>(data);
                     self->host->on_message(self->label, self->view, message, reply);
                     // TRUE tells WebKit that the reply is being handled, possibly after this
                     // callback has returned.
                     return TRUE;
                   }),
                   raw);
  auto& stored = *window;
  windows_[window_plan.label] = std::move(window);
  return stored;
}

void WebHost::create_window(const platform::WindowSpec& window_plan) {
  VELMAR_ASSERT_ON_OWNER(main_thread_);
  // Checked before anything is built, so a duplicate label leaves the existing window untouched.
  if (windows_.count(window_plan.label) > 0)
    throw platform::WindowQueryError(fmt::format("a window with label `{}` already exists", window_plan.label));
  WebKitWebView* view = create_view(window_plan.label);
  Window& window = add_window(window_plan, view);
  std::string uri = std::string(config::kOrigin) + "/";
  if (window_plan.label == config::kMainLabel) watch_first_paint(window.view);
  // Loading comes after add_window because the page's first script may already post a message, and
  // the `ipc` signal must be connected by then.
  webkit_web_view_load_uri(window.view, uri.c_str());
  gtk_widget_show_all(window.gtk_window);
}

void WebHost::on_window_destroyed(const std::string& label) {
  VELMAR_ASSERT_ON_OWNER(main_thread_);
  auto found = windows_.find(label);
  if (found == windows_.end()) return;
  auto* content = webkit_web_view_get_user_content_manager(found->second->view);
  // The content manager can outlive the window if something else holds a reference, and its
  // handler would then still point at the record.
  g_signal_handlers_disconnect_by_data(content, found->second.get());
  // The window is gone; free its record once GTK has finished with it.
  auto* record = found->second.release();
  windows_.erase(found);
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, +[](gpointer data) -> gboolean {
    delete static_cast<Window*>(data);
    return G_SOURCE_REMOVE;
  }, record, nullptr);
  // Tested after the erase, so the map is already empty when the last window goes.
  if (windows_.empty() && last_window_closed_) last_window_closed_();
}

// Finds a live window or throws WindowQueryError. The reference lasts only as long as the window,
// so don't keep it across a return to the main loop.
WebHost::Window& WebHost::window(const std::string& label) {
  VELMAR_ASSERT_ON_OWNER(main_thread_);
  auto found = windows_.find(label);
  if (found == windows_.end() || found->second->gtk_window == nullptr)
    throw platform::WindowQueryError(fmt::format("window not found: {}", label));
  return *found->second;
}

std::vector<std::string> WebHost::window_labels() {
  VELMAR_ASSERT_ON_OWNER(main_thread_);
  std::vector<std::string> labels;
  for (const auto& [label, window] : windows_) {
    if (window->gtk_window != nullptr) labels.push_back(label);
  }
  return labels;
}

double WebHost::scale_factor(const std::string& label) {
  VELMAR_ASSERT_ON_OWNER(main_thread_);
  return static_cast<double>(gtk_widget_get_scale_factor(window(label).gtk_window));
}

platform::ClientArea WebHost::client_area(const std::string& label) {
  VELMAR_ASSERT_ON_OWNER(main_thread_);
  Window& target = window(label);
  GdkWindow* gdk = gtk_widget_get_window(target.gtk_window);
  // A GdkWindow exists only once the widget is realized; before that there is no origin to ask
  // for.
  if (gdk == nullptr) throw platform::WindowQueryError(fmt::format("window not realized: {}", label));
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gdk, &x, &y);
  // GTK works in logical pixels and the result is in device pixels. At scale 2, an origin of (100,
  // 50) and a size of 800 by 600 become (200, 100) and 1600 by 1200.
  int scale = gtk_widget_get_scale_factor(target.gtk_window);
  return platform::ClientArea{x * scale, y * scale, gtk_widget_get_allocated_width(target.gtk_window) * scale,
                         gtk_widget_get_allocated_height(target.gtk_window) * scale};
}

bool WebHost::is_visible(const std::string& label) {
  VELMAR_ASSERT_ON_OWNER(main_thread_);
  Window& target = window(label);
  if (!gtk_widget_is_visible(target.gtk_window)) return false;
  GdkWindow* gdk = gtk_widget_get_window(target.gtk_window);
  // GTK still calls a minimized window visible, so the iconified state is tested as well. A window
  // without a GdkWindow has no such state and passes.
  return gdk == nullptr || (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) == 0;
}

// The thread check happens inside window(), which also rejects an unknown label.
void WebHost::focus(const std::string& label) { gtk_window_present(GTK_WINDOW(window(label).gtk_window)); }

platform::ScreenPoint WebHost::cursor_position() {
  VELMAR_ASSERT_ON_OWNER(main_thread_);
  GdkDisplay* display = gdk_display_get_default();
  // Each step may yield null, for example on a system without a pointer, and the nulls fall
  // through to the single test below.
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) throw platform::WindowQueryError("no pointer device");
  double x = 0;
  double y = 0;
  gdk_device_get_position_double(pointer, nullptr, &x, &y);
  GdkWindow* root = gdk_get_default_root_window();
  // The position is scaled by the root window's factor, or by 1 when there is no root: at factor
  // 2, (400.5, 300) becomes (801, 600).
  double scale = root ? gdk_window_get_scale_factor(root) : 1;
  return platform::ScreenPoint{x * scale, y * scale};
}

void WebHost::set_title(const std::string& label, const std::string& title) {
  VELMAR_ASSERT_ON_OWNER(main_thread_);
  gtk_window_set_title(GTK_WINDOW(window(label).gtk_window), title.c_str());
}

void WebHost::close_window(const std::string& label, bool at_once) {
  VELMAR_ASSERT_ON_OWNER(main_thread_);
  window(label);  // an unknown label fails now, for the caller
  post([this, label, at_once] {
    // Looked up again because the window may have gone between the call and this turn of the loop;
    // then there is nothing left to close.
    auto found = windows_.find(label);
    if (found == windows_.end() || found->second->gtk_window == nullptr) return;
    GtkWidget* gtk_window = found->second->gtk_window;
    if (at_once) {
      gtk_widget_destroy(gtk_window);
    } else {
      gtk_window_close(GTK_WINDOW(gtk_window));
    }
  });
}

void WebHost::post(std::function<void()> work) {
  // Always through the main loop: invoking the context directly would run the
  // work on the calling thread whenever the loop is not running (before start,
  // during the exit path).
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new PostedWork{std::move(work)}, free_posted);
}

// A window that has closed since the script was queued is skipped silently, as senders cannot know
// about it. No callback is passed, so the script's result and errors are not reported.
void WebHost::deliver_script(const std::string& label, std::string script) {
  auto found = windows_.find(label);
  if (found == windows_.end() || found->second->gtk_window == nullptr) return;
  webkit_web_view_evaluate_javascript(found->second->view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

void WebHost::deliver_script_to_all(const std::string& script) {
  // window_labels returns a copy, so the loop does not depend on the map staying unchanged.
  for (const auto& label : window_labels()) deliver_script(label, script);
}

void WebHost::emit_all(std::string_view event, const Json& payload) {
  post([this, script = event_script(event, payload)] { deliver_script_to_all(script); });
}

void WebHost::emit_to(std::string_view label, std::string_view event, const Json& payload) {
  // The script and the label are built before posting, so the caller's views and payload need not
  // outlive this call.
  post([this, label = std::string(label), script = event_script(event, payload)] { deliver_script(label, script); });
}

// Posted jobs share one priority and run in the order they were queued, and the index travels with
// each message. Channel 3, index 0 and {"end":true} give
// window.__velmarChannel&&window.__velmarChannel(3,0,{"end":true});
void WebHost::send_channel(const std::string& label, std::uint64_t channel_id, std::uint64_t index,
                           const Json& message) {
  std::string script = fmt::format("window.__velmarChannel&&window.__velmarChannel({},{},{});", channel_id, index,
                                   script_json(message));
  post([this, label, script = std::move(script)] { deliver_script(label, script); });
}

void WebHost::send_channel_bytes(const std::string& label, std::uint64_t channel_id, std::uint64_t index,
                                 std::string_view bytes) {
  // Raw bytes have no JSON form, so they travel as base64 text, on the same path and in the same
  // numbering as other messages.
  send_channel(label, channel_id, index, Json{{"bytes", channel_base64(bytes)}});
}

// The end marker takes an index of its own, so the page can tell where it belongs among the
// channel's messages.
void WebHost::end_channel(const std::string& label, std::uint64_t channel_id, std::uint64_t index) {
  send_channel(label, channel_id, index, Json{{"end", true}});
}

}  // namespace velmar::platform
