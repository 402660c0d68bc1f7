#pragma once
// What the application core needs of the window system and the event bus.
// The web-view host implements it; every call happens on the main thread
// except emit_*, which may be called from any thread.
#include "runtime/json_read.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::platform {

// A failed window-system query; its text is answered to the page.
class WindowQueryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ScreenPoint {
  double x = 0;
  double y = 0;
};

struct ClientArea {  // physical pixels, screen coordinates
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct WindowSpec {
  std::string label;
  std::string title;
  std::string page;  // path inside the embedded interface
  int width = 0;     // logical pixels
  int height = 0;
  std::optional<int> x;  // logical pixels
  std::optional<int> y;
};

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit_all(std::string_view event, const Json& payload) = 0;
  virtual void emit_to(std::string_view label, std::string_view event, const Json& payload) = 0;
  // A page channel's numbered packets to one window: raw bytes (base64 on the way, an array of
  // bytes for the page's handler), then the end marker. The page orders them by `index`.
  virtual void send_channel_bytes(const std::string& label, std::uint64_t channel_id, std::uint64_t index,
                                  std::string_view bytes) = 0;
  virtual void end_channel(const std::string& label, std::uint64_t channel_id, std::uint64_t index) = 0;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  virtual std::vector<std::string> window_labels() = 0;
  virtual double scale_factor(const std::string& label) = 0;  // throws WindowQueryError
  virtual ClientArea client_area(const std::string& label) = 0;
  virtual bool is_visible(const std::string& label) = 0;  // throws WindowQueryError
  virtual void focus(const std::string& label) = 0;
  virtual ScreenPoint cursor_position() = 0;  // physical pixels
  virtual void create_window(const WindowSpec& window_plan) = 0;  // throws WindowQueryError
};

// Runs work on the main thread; used by tasks that need the window system.
class MainThread {
 public:
  virtual ~MainThread() = default;
  virtual void post(std::function<void()> work) = 0;
};

}  // namespace velmar::platform
