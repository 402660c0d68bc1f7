#pragma once
// Window labels, most recently focused first; kept by the window-event hook.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::app {

class FocusOrder {
 public:
  static constexpr std::string_view kTypeName = "velmar_lib::bridge::FocusOrder";
  void focused(const std::string& label);
  std::vector<std::string> snapshot() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> labels_;
};

}  // namespace velmar::app
