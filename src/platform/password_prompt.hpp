#pragma once
// The sudo password prompt: shows a French description of what will be done
// and answers the typed password, or nothing when the user declines. The
// commands take the provider, so tests answer in place of the dialog.
#include "platform/host_services.hpp"
#include "runtime/secret_text.hpp"

#include <asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>

namespace velmar::platform {

class PasswordProvider {
 public:
  virtual ~PasswordProvider() = default;
  virtual asio::awaitable<std::optional<runtime::SecretText>> ask_password(std::string description) = 0;
};

// A GTK modal dialog over the active window. The dialog lives on the main
// thread; the caller only awaits its answer, so no runtime worker ever waits
// on the main thread.
class DialogPasswordPrompt final : public PasswordProvider {
 public:
  explicit DialogPasswordPrompt(platform::MainThread& main_thread) : main_thread_(main_thread) {}
  asio::awaitable<std::optional<runtime::SecretText>> ask_password(std::string description) override;

 private:
  platform::MainThread& main_thread_;
};

// Under --automation only, the sudo password may come from the environment
// variable VELMAR_TEST_SUDO_PASSWORD instead of the dialog, so the end-to-end
// tests can drive a privileged retry in the real window.
void allow_test_password_from_environment(bool allowed);

// The provider the sudo commands use: the dialog, or the test one above.
std::unique_ptr<PasswordProvider> make_password_provider(platform::MainThread& main_thread);

}  // namespace velmar::platform
