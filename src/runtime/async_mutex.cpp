#include "runtime/async_mutex.hpp"

#include "runtime/saturating_add.hpp"

#include <asio/experimental/concurrent_channel.hpp>
#include <asio/redirect_error.hpp>
#include <asio/system_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <atomic>

namespace velmar::runtime {

struct AsyncMutex::Waiter {
  enum State { waiting, granted, abandoned };
  explicit Waiter(const asio::any_io_executor& executor) : wake(executor, 1) {}
  // Exactly one message ever arrives: the grant or the time-out, whichever
  // moves the state away from `waiting` first.
  bool settle(State outcome) {
    State expected = waiting;
    if (!state.compare_exchange_strong(expected, outcome)) return false;
    wake.try_send(asio::error_code{}, 0);
    return true;
  }
  asio::experimental::concurrent_channel<void(asio::error_code, int)> wake;
  std::atomic<State> state{waiting};
  // A timed wait's limit: unlock() refuses it past this even when its time-out has not run yet.
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

std::shared_ptr<AsyncMutex::Waiter> AsyncMutex::enqueue_or_take(const asio::any_io_executor& executor, bool& taken,
                                                                 std::chrono::steady_clock::time_point deadline) {
  std::lock_guard lock(mutex_);
  if (!locked_) {
    locked_ = true;
    taken = true;
    return nullptr;
  }
  taken = false;
  auto waiter = std::make_shared<Waiter>(executor);
  waiter->deadline = deadline;
  waiters_.push_back(waiter);
  return waiter;
}

asio::awaitable<AsyncMutex::Guard> AsyncMutex::lock() {
  bool taken = false;
  auto waiter = enqueue_or_take(co_await asio::this_coro::executor, taken);
  if (taken) co_return Guard(this);
  asio::error_code error;
  co_await waiter->wake.async_receive(asio::redirect_error(asio::use_awaitable, error));
  if (!error) co_return Guard(this);
  // Cancelled while waiting (a lost race, a deadline). When the grant came
  // first the lock is ours after all and goes back at once.
  if (!waiter->settle(Waiter::abandoned)) unlock();
  throw asio::system_error(error);
}

std::size_t AsyncMutex::waiting() {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

std::optional<AsyncMutex::Guard> AsyncMutex::try_lock() {
  std::lock_guard lock(mutex_);
  if (locked_) return std::nullopt;
  locked_ = true;
  return Guard(this);
}

asio::awaitable<std::optional<AsyncMutex::Guard>> AsyncMutex::try_lock_for(std::chrono::steady_clock::duration limit) {
  auto executor = co_await asio::this_coro::executor;
  bool taken = false;
  auto waiter = enqueue_or_take(executor, taken, saturating_add(std::chrono::steady_clock::now(), limit));
  if (taken) co_return Guard(this);

  // The time-out comes through the waiter's channel like a grant. Racing the
  // receive against the timer with a cancellation instead lets unlock() on
  // another thread complete the receive while its cancellation is emitted.
  asio::steady_timer timer(executor, limit);
  timer.async_wait([waiter](asio::error_code error) {
    if (!error) waiter->settle(Waiter::abandoned);
  });
  asio::error_code ignored;
  co_await waiter->wake.async_receive(asio::redirect_error(asio::use_awaitable, ignored));
  timer.cancel();
  // A wait cancelled from outside (a deadline around the caller) leaves the
  // waiter queued: take it out, or a later unlock would hand the lock to nobody.
  if (waiter->settle(Waiter::abandoned)) co_return std::nullopt;
  if (waiter->state.load() == Waiter::granted) co_return Guard(this);
  co_return std::nullopt;
}

void AsyncMutex::unlock() {
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  while (!waiters_.empty()) {
    auto next = std::move(waiters_.front());
    waiters_.pop_front();
    // Past its limit the wait has timed out, whether or not its timer has run: its caller may have given up.
    if (now >= next->deadline) {
      next->settle(Waiter::abandoned);
      continue;
    }
    if (!next->settle(Waiter::granted)) continue;  // timed out meanwhile
    return;  // ownership passes on; locked_ stays true
  }
  locked_ = false;
}

}  // namespace velmar::runtime
