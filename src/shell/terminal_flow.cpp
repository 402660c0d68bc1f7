/*
 * Counts down the output a page has acknowledged and parks the terminal's reader until it is woken
 * or its limit passes.
 */
#include "shell/terminal_flow.hpp"

#include "runtime/deadline.hpp"

namespace velmar::shell {

bool TerminalFlow::acknowledge(std::uint64_t bytes) {
  std::uint64_t current = unacked.load();
  // The reader may add to the count meanwhile; a failed exchange reloads `current` and subtracts
  // afresh. Acknowledging 700 of 500 gives 0.
  while (!unacked.compare_exchange_weak(current, current > bytes ? current - bytes : 0)) {
  }
  if (unacked.load() > kResumeAt) return false;
  wake();
  return true;
}

void TerminalFlow::wake() {
  std::vector<std::shared_ptr<runtime::ReplySlot<bool>>> waiting;
  {
    std::lock_guard lock(mutex_);
    waiting.swap(waiters_);
  }
  // Set outside the lock, since a resumed waiter takes the mutex again.
  for (auto& waiter : waiting) waiter->set(true);
}

asio::awaitable<void> TerminalFlow::wait_wake(asio::any_io_executor executor,
                                              std::chrono::steady_clock::duration limit) {
  auto waiter = runtime::make_reply_slot<bool>(executor);
  {
    std::lock_guard lock(mutex_);
    waiters_.push_back(waiter);
  }
  co_await runtime::with_deadline(waiter->wait(), limit);
  std::lock_guard lock(mutex_);
  // Needed after a timeout; a wake has already taken the waiter out.
  std::erase(waiters_, waiter);
}

}  // namespace velmar::shell
