#pragma once
// The web-view host: GTK windows with one WebKit view each, the shared web
// context, the asset scheme, the command bridge, events and channels.
// Everything here runs on the main thread unless a method says otherwise.
#include "platform/host_services.hpp"
#include "runtime/secret_args.hpp"
#include "runtime/thread_checker.hpp"

#include <webkit2/webkit2.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace velmar::platform {

class UpdaterService;

struct HostOptions {
  bool automation = false;  // allow WebKitWebDriver to drive the windows
};

// A call from a page, before routing: program command or shell operation.
// The largest bridge message read; a bigger one is refused with its own text.
inline constexpr std::size_t kBridgeMessageLimit = 64u << 20;
// The view's data key holding the token that marks its top frame's messages.
inline constexpr const char* kBridgeTokenKey = "velmar-bridge-token";

struct BridgeCall {
  std::string window_label;
  std::string name;
  Json args;                    // without the secret arguments
  runtime::SecretArgs secrets;  // taken out of the message as it was read
};

// Receives program commands; answers false when the name is not one.
using CommandRouter = std::function<bool(BridgeCall call, std::function<void(bool ok, Json value)> respond)>;

class WebHost final : public platform::EventSink, public platform::WindowSystem, public platform::MainThread {
 public:
  explicit WebHost(HostOptions options);
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  void set_command_router(CommandRouter router) { router_ = std::move(router); }
  // Serves "plugin:updater|…"; without it those operations answer an error.
  void set_updater(std::shared_ptr<UpdaterService> updater) { updater_ = std::move(updater); }
  // Called when a window gains the focus (the window-event hook).
  void set_focus_listener(std::function<void(const std::string&)> listener) { focus_listener_ = std::move(listener); }
  // Called once when the last window has closed.
  void set_last_window_closed(std::function<void()> handler) { last_window_closed_ = std::move(handler); }

  // Opens the first window, or waits for the driver to ask for it.
  void open_main_window();

  // EventSink: callable from any thread.
  void emit_all(std::string_view event, const Json& payload) override;
  void emit_to(std::string_view label, std::string_view event, const Json& payload) override;
  // Channel message to one window: {message: ...} or {end: true}; any thread.
  void send_channel(const std::string& label, std::uint64_t channel_id, std::uint64_t index, const Json& message);
  void send_channel_bytes(const std::string& label, std::uint64_t channel_id, std::uint64_t index,
                          std::string_view bytes) override;
  void end_channel(const std::string& label, std::uint64_t channel_id, std::uint64_t index) override;

  // WindowSystem: main thread only.
  std::vector<std::string> window_labels() override;
  double scale_factor(const std::string& label) override;
  platform::ClientArea client_area(const std::string& label) override;
  bool is_visible(const std::string& label) override;
  void focus(const std::string& label) override;
  platform::ScreenPoint cursor_position() override;
  void create_window(const platform::WindowSpec& window_plan) override;

  // MainThread: any thread.
  void post(std::function<void()> work) override;

  void set_title(const std::string& label, const std::string& title);
  // Asks the window to close as its title bar would (a held close goes to the
  // page), or with `at_once` destroys it. Runs once the caller has returned,
  // so a page's call gets its answer before its view goes.
  void close_window(const std::string& label, bool at_once);

 private:
  struct Window {
    std::string label;
    GtkWidget* gtk_window = nullptr;
    WebKitWebView* view = nullptr;
    WebHost* host = nullptr;
  };
  Window& window(const std::string& label);
  WebKitWebView* create_view(const std::string& label);
  Window& add_window(const platform::WindowSpec& window_plan, WebKitWebView* view);
  void deliver_script(const std::string& label, std::string script);
  void deliver_script_to_all(const std::string& script);
  void on_message(const std::string& label, WebKitWebView* view, JSCValue* message, WebKitScriptMessageReply* reply);
  void route_plugin(const BridgeCall& call, std::function<void(bool, Json)> respond);
  void on_window_destroyed(const std::string& label);

  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession* session, gpointer self);

  HostOptions options_;
  WebKitWebContext* context_ = nullptr;
  std::map<std::string, std::unique_ptr<Window>> windows_;
  CommandRouter router_;
  std::shared_ptr<UpdaterService> updater_;
  std::function<void(const std::string&)> focus_listener_;
  std::function<void()> last_window_closed_;
  bool main_opened_ = false;
  runtime::ThreadChecker main_thread_;  // the thread that built the host: GTK's main thread
};

}  // namespace velmar::platform
