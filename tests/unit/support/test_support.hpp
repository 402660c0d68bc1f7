#pragma once
// Fakes of the window system, the event bus and the main thread, and a small
// program (real state, real runtime) for tests of the application core.
#include "app/app_services.hpp"
#include "app/command_table.hpp"
#include "app/shared_state.hpp"
#include "app/state_registry.hpp"
#include "platform/host_services.hpp"
#include "runtime/runtime.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace velmar::test {

using namespace std::chrono_literals;

// One window of the fake desktop; client area in physical pixels.
struct FakeWindow {
  std::string label;
  platform::ClientArea area;
  double scale = 1;
  bool visible = true;
  bool fail_visibility = false;
  bool fail_area = false;
  bool fail_scale = false;
  bool fail_focus = false;
};

class FakeWindowSystem final : public platform::WindowSystem {
 public:
  explicit FakeWindowSystem(std::vector<FakeWindow> windows = {}) : windows_(std::move(windows)) {}

  void add(FakeWindow window) {
    std::lock_guard lock(mutex_);
    windows_.push_back(std::move(window));
  }
  void set_cursor(platform::ScreenPoint cursor) {
    std::lock_guard lock(mutex_);
    cursor_ = cursor;
  }
  // The next window creations fail with this text (nullopt: they succeed).
  void fail_creation(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    creation_failure_ = std::move(text);
  }
  std::vector<platform::WindowSpec> created() const {
    std::lock_guard lock(mutex_);
    return created_;
  }
  std::vector<std::thread::id> creating_threads() const {
    std::lock_guard lock(mutex_);
    return creating_threads_;
  }
  std::vector<std::string> focus_requests() const {
    std::lock_guard lock(mutex_);
    return focus_requests_;
  }

  std::vector<std::string> window_labels() override {
    std::lock_guard lock(mutex_);
    std::vector<std::string> labels;
    for (const auto& window : windows_) labels.push_back(window.label);
    return labels;
  }
  double scale_factor(const std::string& label) override {
    std::lock_guard lock(mutex_);
    const FakeWindow& window = find(label);
    if (window.fail_scale) throw platform::WindowQueryError("scale factor unavailable: " + label);
    return window.scale;
  }
  platform::ClientArea client_area(const std::string& label) override {
    std::lock_guard lock(mutex_);
    const FakeWindow& window = find(label);
    if (window.fail_area) throw platform::WindowQueryError("client area unavailable: " + label);
    return window.area;
  }
  bool is_visible(const std::string& label) override {
    std::lock_guard lock(mutex_);
    const FakeWindow& window = find(label);
    if (window.fail_visibility) throw platform::WindowQueryError("visibility unavailable: " + label);
    return window.visible;
  }
  void focus(const std::string& label) override {
    std::lock_guard lock(mutex_);
    focus_requests_.push_back(label);
    if (find(label).fail_focus) throw platform::WindowQueryError("focus refused: " + label);
  }
  platform::ScreenPoint cursor_position() override {
    std::lock_guard lock(mutex_);
    return cursor_;
  }
  void create_window(const platform::WindowSpec& window_plan) override {
    std::lock_guard lock(mutex_);
    creating_threads_.push_back(std::this_thread::get_id());
    if (creation_failure_) throw platform::WindowQueryError(*creation_failure_);
    created_.push_back(window_plan);
    windows_.push_back(FakeWindow{window_plan.label, {window_plan.x.value_or(0), window_plan.y.value_or(0), window_plan.width, window_plan.height}});
  }

 private:
  const FakeWindow& find(const std::string& label) const {
    for (const auto& window : windows_) {
      if (window.label == label) return window;
    }
    throw platform::WindowQueryError("window not found: " + label);
  }

  mutable std::mutex mutex_;
  std::vector<FakeWindow> windows_;
  platform::ScreenPoint cursor_;
  std::optional<std::string> creation_failure_;
  std::vector<platform::WindowSpec> created_;
  std::vector<std::thread::id> creating_threads_;
  std::vector<std::string> focus_requests_;
};

struct RecordedEvent {
  std::optional<std::string> target;  // nullopt: sent to every window
  std::string name;
  Json payload;
  bool operator==(const RecordedEvent&) const = default;
};

inline void PrintTo(const RecordedEvent& event, std::ostream* out) {
  *out << (event.target ? *event.target : std::string("*")) << " <- " << event.name << " " << event.payload.dump();
}

inline RecordedEvent to_all(std::string name, Json payload = nullptr) {
  return RecordedEvent{std::nullopt, std::move(name), std::move(payload)};
}
inline RecordedEvent to_window(std::string label, std::string name, Json payload = nullptr) {
  return RecordedEvent{std::move(label), std::move(name), std::move(payload)};
}

class RecordingEvents final : public platform::EventSink {
 public:
  void emit_all(std::string_view event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    if (failing_) throw std::runtime_error("event bus down");
    events_.push_back(RecordedEvent{std::nullopt, std::string(event), payload});
  }
  void emit_to(std::string_view label, std::string_view event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    if (failing_) throw std::runtime_error("event bus down");
    events_.push_back(RecordedEvent{std::string(label), std::string(event), payload});
  }
  void send_channel_bytes(const std::string& label, std::uint64_t channel_id, std::uint64_t index,
                          std::string_view bytes) override {
    std::lock_guard lock(mutex_);
    packets_.push_back(ChannelPacket{label, channel_id, index, std::string(bytes), false});
  }
  void end_channel(const std::string& label, std::uint64_t channel_id, std::uint64_t index) override {
    std::lock_guard lock(mutex_);
    packets_.push_back(ChannelPacket{label, channel_id, index, {}, true});
  }
  struct ChannelPacket {
    std::string label;
    std::uint64_t channel_id;
    std::uint64_t index;
    std::string bytes;
    bool end;
  };
  std::vector<ChannelPacket> packets() const {
    std::lock_guard lock(mutex_);
    return packets_;
  }
  std::vector<RecordedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  // While failing, every emission throws and nothing is recorded.
  void set_failing(bool failing) {
    std::lock_guard lock(mutex_);
    failing_ = failing;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedEvent> events_;
  std::vector<ChannelPacket> packets_;
  bool failing_ = false;
};

// Runs posted work at once, on the posting thread.
class InlineMainThread final : public platform::MainThread {
 public:
  void post(std::function<void()> work) override { work(); }
};

// Holds posted work until the test thread runs it: the test thread plays the
// GTK main thread.
class QueuedMainThread final : public platform::MainThread {
 public:
  void post(std::function<void()> work) override {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(work));
    }
    posted_.notify_all();
  }
  // Waits for one piece of work and runs it here; false when none came.
  bool run_next(std::chrono::milliseconds limit = 5s) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      if (!posted_.wait_for(lock, limit, [this] { return !queue_.empty(); })) return false;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
    return true;
  }
  std::size_t pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
};

// The one answer of a command call, as the page would get it.
struct Answer {
  bool ok = false;
  Json value;
  std::string error;
  std::thread::id thread;
};

class AnswerBox {
 public:
  app::Responder responder() {
    return [state = state_](app::CommandOutcome outcome) {
      {
        std::lock_guard lock(state->mutex);
        state->count += 1;
        state->answer = Answer{outcome.ok, std::move(outcome.value), std::move(outcome.error),
                               std::this_thread::get_id()};
      }
      state->done.notify_all();
    };
  }
  std::optional<Answer> wait(std::chrono::milliseconds limit = 5s) const {
    std::unique_lock lock(state_->mutex);
    state_->done.wait_for(lock, limit, [this] { return state_->answer.has_value(); });
    return state_->answer;
  }
  std::optional<Answer> now() const {
    std::lock_guard lock(state_->mutex);
    return state_->answer;
  }
  int count() const {
    std::lock_guard lock(state_->mutex);
    return state_->count;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Answer> answer;
    int count = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The application core on fakes: the fourteen state objects, a real runtime,
// recorded events, a fake desktop and a main thread the test drives. A session that its coroutines
// wait on must end (its thread waited for) before the app goes: the answer would reach a dead runtime.
struct TestApp {
  explicit TestApp(std::vector<FakeWindow> desktop = {}, unsigned workers = 2)
      : windows(std::move(desktop)), runtime(workers, 1) {
    app::register_shared_state(state);
  }

  app::CommandContext context(std::string label = "main") { return app::CommandContext{&services, std::move(label)}; }

  // Dispatches a call as the host would; the box receives its answer.
  bool dispatch(const std::string& name, Json args, AnswerBox& box, std::string label = "main") {
    return app::ipc_dispatch(services, app::CommandCall{name, std::move(args), std::move(label), box.responder()});
  }

  app::StateRegistry state;
  RecordingEvents events;
  FakeWindowSystem windows;
  QueuedMainThread main_thread;
  // Declared after what its tasks use, so its workers stop first.
  runtime::Runtime runtime;
  app::AppServices services{state, runtime, events, windows, main_thread};
};

}  // namespace velmar::test
