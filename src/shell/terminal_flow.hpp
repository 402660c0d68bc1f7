#pragma once
// The flow control of one terminal, shared by its session and its reader: output bytes sent
// to the page and not yet acknowledged, the close flag and the wake-up of a gated reader.
#include "runtime/reply_slot.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace velmar::shell {

// The reader stops reading above this many unacknowledged bytes...
inline constexpr std::uint64_t kGateAbove = 2'097'152;
// ...and goes on once acknowledgements bring them down to this.
inline constexpr std::uint64_t kResumeAt = 524'288;

class TerminalFlow {
 public:
  TerminalFlow() = default;
  TerminalFlow(const TerminalFlow&) = delete;  // the reader knows its entry by this very record
  TerminalFlow& operator=(const TerminalFlow&) = delete;

  std::atomic<std::uint64_t> unacked{0};
  // The most `unacked` ever reached (written by the reader only).
  std::atomic<std::uint64_t> peak{0};
  std::atomic<bool> closed{false};

  // Subtracts `bytes`, down to zero at most; wakes the reader (answers true) when at most
  // kResumeAt are left.
  bool acknowledge(std::uint64_t bytes);
  // Wakes every task waiting at this moment; a firing with nobody waiting is not remembered.
  void wake();
  // Waits for a wake-up, at most `limit`.
  asio::awaitable<void> wait_wake(asio::any_io_executor executor, std::chrono::steady_clock::duration limit);

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<runtime::ReplySlot<bool>>> waiters_;
};

}  // namespace velmar::shell
