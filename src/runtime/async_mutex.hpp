#pragma once
// An exclusive lock that a coroutine waits for without blocking its thread,
// with try_lock and a timed lock. Waiters are served in arrival order.
#include <asio/awaitable.hpp>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace velmar::runtime {

class AsyncMutex {
 public:
  class Guard {
   public:
    Guard() = default;
    explicit Guard(AsyncMutex* owner) : owner_(owner) {}
    Guard(Guard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept {
      if (this != &other) {
        release();
        owner_ = std::exchange(other.owner_, nullptr);
      }
      return *this;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { release(); }
    void release() {
      if (owner_ != nullptr) std::exchange(owner_, nullptr)->unlock();
    }
    bool owns_lock() const { return owner_ != nullptr; }

   private:
    AsyncMutex* owner_ = nullptr;
  };

  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  // A cancelled wait throws and leaves the lock as it was.
  asio::awaitable<Guard> lock();
  std::optional<Guard> try_lock();
  asio::awaitable<std::optional<Guard>> try_lock_for(std::chrono::steady_clock::duration limit);
  // How many tasks wait for the lock now (abandoned waits that are still queued included).
  std::size_t waiting();

 private:
  struct Waiter;
  void unlock();
  std::shared_ptr<Waiter> enqueue_or_take(const asio::any_io_executor& executor, bool& taken,
                                          std::chrono::steady_clock::time_point deadline =
                                              std::chrono::steady_clock::time_point::max());

  std::mutex mutex_;
  bool locked_ = false;
  std::deque<std::shared_ptr<Waiter>> waiters_;
};

}  // namespace velmar::runtime
