#pragma once
// Drags between windows: finds the window under the pointer and tells it.
#include "app/app_services.hpp"
#include "app/command_args.hpp"

#include <mutex>
#include <optional>
#include <string>

namespace velmar::app {

class DragBroker {
 public:
  static constexpr std::string_view kTypeName = "velmar_lib::bridge::DragBroker";
  std::optional<std::string> remembered() const;
  void remember(std::optional<std::string> label);

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> label_;
};

Json drag_feed(const CommandArgs& args, CommandContext& context);

}  // namespace velmar::app
