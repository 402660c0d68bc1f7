#pragma once
// Extra windows, their boot profile, and the small window services.
#include "app/app_services.hpp"
#include "app/command_args.hpp"

#include <asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace velmar::app {

class WindowBoot {
 public:
  static constexpr std::string_view kTypeName = "velmar_lib::window::WindowBoot";
  void put(const std::string& label, const std::string& profile_id);
  std::optional<std::string> take(const std::string& label);
  // Labels never repeat within a run: w2, w3, ...
  std::uint64_t next_window_number() { return counter_.fetch_add(1); }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::string> profiles_;
  std::atomic<std::uint64_t> counter_{2};
};

// The n-th extra window: label "w{n}", cascade position.
platform::WindowSpec extra_window_spec(std::uint64_t number);
bool is_valid_accent(std::string_view accent);

asio::awaitable<Json> window_open(CommandArgs args, CommandContext context);
asio::awaitable<Json> set_dock_icon(CommandArgs args, CommandContext context);
Json window_boot_profile(const CommandArgs& args, CommandContext& context);
Json system_os_label(const CommandArgs& args, CommandContext& context);

}  // namespace velmar::app
