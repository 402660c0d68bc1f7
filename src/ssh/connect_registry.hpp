#pragma once
// Running connection attempts by attempt id, so that one can be cancelled.
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/experimental/concurrent_channel.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmar::ssh {

// A wake-up signal with room for one stored permit: a raise before the wait
// is not lost, and raising twice is raising once.
class CancelSignal {
 public:
  explicit CancelSignal(const asio::any_io_executor& executor) : permit_(executor, 1) {}
  void raise() { permit_.try_send(asio::error_code{}, 0); }
  asio::awaitable<void> wait();

 private:
  asio::experimental::concurrent_channel<void(asio::error_code, int)> permit_;
};

struct ConnectRegistry {
  static constexpr std::string_view kTypeName = "velmar_lib::sftp::ConnectRegistry";
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<CancelSignal>> attempts;  // guarded by mutex
};

// A fresh signal stored under a copy of the id (replacing any earlier one).
std::shared_ptr<CancelSignal> register_attempt(ConnectRegistry& registry, std::string_view id,
                                               const asio::any_io_executor& executor);
// Removes whatever is stored under the id.
void unregister_attempt(ConnectRegistry& registry, std::string_view id);
// Raises the signal stored under the id, if any. Answers nothing either way.
void cancel_attempt(ConnectRegistry& registry, std::string_view id);

}  // namespace velmar::ssh
