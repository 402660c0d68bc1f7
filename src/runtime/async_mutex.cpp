#include "runtime/async_mutex.hpp"

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace velmar::runtime {

struct AsyncMutex::Waiter {
  explicit Waiter(const asio::any_io_executor& executor) : wake(executor, 1) {}
  asio::experimental::concurrent_channel<void(asio::error_code, int)> wake;
  bool granted = false;    // guarded by the mutex's inner lock
  bool abandoned = false;  // guarded by the mutex's inner lock
};

std::shared_ptr<AsyncMutex::Waiter> AsyncMutex::enqueue_or_take(const asio::any_io_executor& executor, bool& taken) {
  std::lock_guard lock(mutex_);
  if (!locked_) {
    locked_ = true;
    taken = true;
    return nullptr;
  }
  taken = false;
  auto waiter = std::make_shared<Waiter>(executor);
  waiters_.push_back(waiter);
  return waiter;
}

asio::awaitable<AsyncMutex::Guard> AsyncMutex::lock() {
  bool taken = false;
  auto waiter = enqueue_or_take(co_await asio::this_coro::executor, taken);
  if (!taken) {
    asio::error_code ignored;
    co_await waiter->wake.async_receive(asio::redirect_error(asio::use_awaitable, ignored));
  }
  co_return Guard(this);
}

std::optional<AsyncMutex::Guard> AsyncMutex::try_lock() {
  std::lock_guard lock(mutex_);
  if (locked_) return std::nullopt;
  locked_ = true;
  return Guard(this);
}

asio::awaitable<std::optional<AsyncMutex::Guard>> AsyncMutex::try_lock_for(std::chrono::steady_clock::duration limit) {
  using namespace asio::experimental::awaitable_operators;
  auto executor = co_await asio::this_coro::executor;
  bool taken = false;
  auto waiter = enqueue_or_take(executor, taken);
  if (taken) co_return Guard(this);

  asio::steady_timer timer(executor, limit);
  asio::error_code receive_error;
  asio::error_code timer_error;
  co_await (waiter->wake.async_receive(asio::redirect_error(asio::use_awaitable, receive_error)) ||
            timer.async_wait(asio::redirect_error(asio::use_awaitable, timer_error)));
  std::lock_guard lock(mutex_);
  // The grant may race the time-out: whoever was granted owns the lock.
  if (waiter->granted) co_return Guard(this);
  waiter->abandoned = true;
  co_return std::nullopt;
}

void AsyncMutex::unlock() {
  std::lock_guard lock(mutex_);
  while (!waiters_.empty()) {
    auto next = std::move(waiters_.front());
    waiters_.pop_front();
    if (next->abandoned) continue;
    next->granted = true;
    next->wake.try_send(asio::error_code{}, 0);
    return;  // ownership passes on; locked_ stays true
  }
  locked_ = false;
}

}  // namespace velmar::runtime
