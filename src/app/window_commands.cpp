/*
 * Opens extra windows and answers the small window commands. window_open takes a number from
 * WindowBoot, derives label and position from it, stores the profile under that label and has the
 * main thread create the window. The new page then collects its profile through
 * window_boot_profile. WindowBoot is the state these two share, and the label is their only link.
 */
#include "app/window_commands.hpp"

#include "platform/os_label.hpp"

#include <asio/experimental/concurrent_channel.hpp>
#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>

#include <exception>
#include <memory>
#include <utility>

namespace velmar::app {
namespace {

constexpr int kCascadeStep = 28;
constexpr std::uint64_t kCascadeLength = 6;
constexpr std::size_t kMaxAccentLength = 32;

using ResultChannel = asio::experimental::concurrent_channel<void(asio::error_code, std::optional<std::string>)>;

// Creates the window on the main thread (the only one that may touch the
// window system) and answers the failure text, if any.
asio::awaitable<std::optional<std::string>> create_on_main_thread(CommandContext& context, platform::WindowSpec window_plan) {
  // Room for one result lets try_send succeed even when the main thread finishes before this
  // coroutine starts to receive. The posted closure and the coroutine share the channel, so it
  // lives until both are done with it.
  auto channel = std::make_shared<ResultChannel>(co_await asio::this_coro::executor, 1);
  platform::WindowSystem* windows = &context.app->windows;
  context.app->main_thread.post([channel, windows, window_plan = std::move(window_plan)] {
    std::optional<std::string> failure;
    try {
      windows->create_window(window_plan);
    } catch (const std::exception& error) {
      // Any failure must reach the waiting command, or it would never answer.
      failure = error.what();
    }
    channel->try_send(asio::error_code{}, std::move(failure));
  });
  asio::error_code error;
  // redirect_error turns a channel error into a value, so it is answered as failure text like any
  // other and not thrown.
  auto failure = co_await channel->async_receive(asio::redirect_error(asio::use_awaitable, error));
  if (error) co_return error.message();
  co_return failure;
}

}  // namespace

// A second put under the same label replaces the first profile.
void WindowBoot::put(const std::string& label, const std::string& profile_id) {
  std::lock_guard lock(mutex_);
  profiles_[label] = profile_id;
}

// Hands a profile out once: the entry is erased with the read, and a later call for the label gets
// nullopt.
std::optional<std::string> WindowBoot::take(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto found = profiles_.find(label);
  if (found == profiles_.end()) return std::nullopt;
  std::string profile_id = std::move(found->second);
  profiles_.erase(found);
  return profile_id;
}

// The offset repeats every six windows: number 2 gives 2 * 28 = 56, so x 176 and y 146; number 6
// gives 0 and starts again at 120, 90; number 8 lands where 2 did.
platform::WindowSpec extra_window_spec(std::uint64_t number) {
  int step = static_cast<int>(number % kCascadeLength) * kCascadeStep;
  platform::WindowSpec window_plan;
  window_plan.label = fmt::format("w{}", number);
  window_plan.title = "Velmar";
  window_plan.page = "index.html";
  window_plan.width = 1200;
  window_plan.height = 800;
  window_plan.x = 120 + step;
  window_plan.y = 90 + step;
  return window_plan;
}

// Accepts 1 to 32 characters from a-z, 0-9 and '-'. Uppercase fails, as does any byte of a
// non-ASCII letter.
bool is_valid_accent(std::string_view accent) {
  if (accent.empty() || accent.size() > kMaxAccentLength) return false;
  for (char c : accent) {
    bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!allowed) return false;
  }
  return true;
}

asio::awaitable<Json> window_open(CommandArgs args, CommandContext context) {
  auto profile_id = args.optional<std::string>("profileId");
  auto& boot = context.state<WindowBoot>();
  platform::WindowSpec window_plan = extra_window_spec(boot.next_window_number());
  // Copied now because window_plan is moved away below, while the label is still needed for the
  // clean-up and the answer.
  std::string label = window_plan.label;
  // Stored before the window exists, so a page that loads quickly never
  // asks before its profile is there; taken back if creation fails.
  if (profile_id) boot.put(label, *profile_id);
  auto failure = co_await create_on_main_thread(context, std::move(window_plan));
  if (failure) {
    // Does nothing if no profile was stored. The number stays used up, so the next window gets a
    // new label.
    boot.take(label);
    throw CommandError(fmt::format("Ouverture de la fenêtre impossible : {}", *failure));
  }
  co_return Json(label);
}

asio::awaitable<Json> set_dock_icon(CommandArgs args, CommandContext) {
  auto accent = args.required<std::string>("accent");
  // Checked although the value is not used further, so a malformed accent still gives the page an
  // error.
  if (!is_valid_accent(accent)) throw CommandError("Accent refusé.");
  // Accepted, but this desktop has no dock icon to tint.
  co_return nullptr;
}

// Null when the window was opened without a profile, and also on a second request for the same
// label, since take() removes the entry.
Json window_boot_profile(const CommandArgs& args, CommandContext& context) {
  auto label = args.required<std::string>("label");
  auto profile_id = context.state<WindowBoot>().take(label);
  return profile_id ? Json(*profile_id) : Json(nullptr);
}

Json system_os_label(const CommandArgs&, CommandContext&) { return platform::os_version_label(); }

}  // namespace velmar::app
