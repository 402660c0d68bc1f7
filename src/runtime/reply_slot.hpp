#pragma once
// A one-time answer that a coroutine awaits and any thread fills, for work
// handed to a thread outside the runtime (an SSH connection's owner, say).
// Abandoning the wait (a cancelled coroutine, a lost race) is safe: a value
// that arrives later is simply dropped with the slot.
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/use_awaitable.hpp>

#include <memory>
#include <optional>

namespace velmar::runtime {

template <class T>
class ReplySlot {
 public:
  explicit ReplySlot(const asio::any_io_executor& executor) : channel_(executor, 1) {}

  // The first value wins; later ones are ignored. Callable from any thread.
  void set(T value) { channel_.try_send(asio::error_code{}, std::optional<T>(std::move(value))); }

  // Waits for the value; throws asio::system_error when the wait is cancelled.
  asio::awaitable<T> wait() {
    std::optional<T> value = co_await channel_.async_receive(asio::use_awaitable);
    co_return std::move(*value);
  }

 private:
  asio::experimental::concurrent_channel<void(asio::error_code, std::optional<T>)> channel_;
};

template <class T>
std::shared_ptr<ReplySlot<T>> make_reply_slot(const asio::any_io_executor& executor) {
  return std::make_shared<ReplySlot<T>>(executor);
}

}  // namespace velmar::runtime
