#pragma once
// What command handlers and background tasks borrow from the running program.
#include "app/state_registry.hpp"
#include "platform/host_services.hpp"
#include "runtime/runtime.hpp"

#include <string>

namespace velmar::app {

struct AppServices {
  StateRegistry& state;
  runtime::Runtime& runtime;
  platform::EventSink& events;
  platform::WindowSystem& windows;
  platform::MainThread& main_thread;
};

// One command call's view of the program: the services and the calling window.
struct CommandContext {
  AppServices* app;
  std::string window_label;

  template <class T>
  T& state() const {
    return app->state.get<T>();
  }
};

}  // namespace velmar::app
