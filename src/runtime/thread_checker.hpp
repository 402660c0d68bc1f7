#pragma once
// Checks that members meant for one thread (the GTK main thread, an SSH
// connection's owner) are called there. Debug builds assert; release builds
// compile the check out.
#include <atomic>
#include <cassert>
#include <thread>

namespace velmar::runtime {

#ifndef NDEBUG
class ThreadChecker {
 public:
  // From now on only the calling thread passes.
  void bind() { owner_.store(std::this_thread::get_id()); }
  // Every thread passes again (the owner has gone).
  void detach() { owner_.store(std::thread::id{}); }
  bool on_owner() const {
    const auto owner = owner_.load();
    return owner == std::thread::id{} || owner == std::this_thread::get_id();
  }

 private:
  std::atomic<std::thread::id> owner_{};
};
#define VELMAR_ASSERT_ON_OWNER(checker) assert((checker).on_owner() && "called off its owner thread")
#else
class ThreadChecker {
 public:
  void bind() {}
  void detach() {}
  bool on_owner() const { return true; }
};
#define VELMAR_ASSERT_ON_OWNER(checker) ((void)0)
#endif

}  // namespace velmar::runtime
