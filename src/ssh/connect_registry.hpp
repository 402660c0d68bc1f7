#pragma once
// Running connection attempts by attempt id, so that one can be cancelled.
#include "runtime/registry.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/experimental/concurrent_channel.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace velmar::ssh {

// A wake-up signal with room for one stored permit: a raise before the wait
// is not lost, and raising twice is raising once.
class CancelSignal {
 public:
  explicit CancelSignal(const asio::any_io_executor& executor) : permit_(executor, 1) {}
  void raise() {
    raised_ = true;
    permit_.try_send(asio::error_code{}, 0);
  }
  bool raised() const { return raised_.load(); }
  asio::awaitable<void> wait();

 private:
  std::atomic<bool> raised_{false};
  asio::experimental::concurrent_channel<void(asio::error_code, int)> permit_;
};

struct ConnectRegistry : runtime::Registry<std::shared_ptr<CancelSignal>> {
  static constexpr std::string_view kTypeName = "velmar_lib::sftp::ConnectRegistry";
};

// A fresh signal stored under a copy of the id (replacing any earlier one).
std::shared_ptr<CancelSignal> register_attempt(ConnectRegistry& registry, std::string_view id,
                                               const asio::any_io_executor& executor);
// Removes whatever is stored under the id.
void unregister_attempt(ConnectRegistry& registry, std::string_view id);
// Raises the signal stored under the id, if any. Answers nothing either way.
void cancel_attempt(ConnectRegistry& registry, std::string_view id);

}  // namespace velmar::ssh
