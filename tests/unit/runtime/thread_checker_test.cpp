/*
 * Checks that a thread checker accepts any thread until bound, then its owner alone, and that the
 * assertion macro aborts on other threads. Both tests are skipped when NDEBUG is defined.
 */
#include "runtime/thread_checker.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace velmar::runtime {
namespace {

bool on_owner_from_another_thread(const ThreadChecker& checker) {
  bool passed = false;
  // join makes the other thread's write to passed visible before it is read.
  std::thread([&] { passed = checker.on_owner(); }).join();
  return passed;
}

TEST(ThreadChecker, OnlyTheBoundThreadPassesUntilDetached) {
#ifdef NDEBUG
  GTEST_SKIP() << "compiled out in release builds";
#endif
  ThreadChecker checker;
  EXPECT_TRUE(on_owner_from_another_thread(checker)) << "unbound: every thread passes";
  checker.bind();
  EXPECT_TRUE(checker.on_owner());
  EXPECT_FALSE(on_owner_from_another_thread(checker));
  checker.detach();
  EXPECT_TRUE(on_owner_from_another_thread(checker));
}

TEST(ThreadCheckerDeathTest, AssertsOffItsOwnerThread) {
#ifdef NDEBUG
  GTEST_SKIP() << "compiled out in release builds";
#endif
  ThreadChecker checker;
  // Binds to a thread that has already ended, so the test thread is not the owner.
  std::thread([&] { checker.bind(); }).join();
  // The statement runs in a child process, whose error output must match the text.
  EXPECT_DEATH(VELMAR_ASSERT_ON_OWNER(checker), "called off its owner thread");
}

}  // namespace
}  // namespace velmar::runtime
