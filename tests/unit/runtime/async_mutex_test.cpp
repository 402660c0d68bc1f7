/*
 * Checks that a coroutine mutex hands itself to waiters in arrival order, one at a time, and that
 * a wait which times out or is cancelled does not leave it locked. Apart from the plain try_lock
 * test, each test takes the lock on the test thread, spawns contenders on an executor, and then
 * lets the lock go or lets their wait run out. Futures carry the results back to the test thread.
 * A further lock attempt at the end shows that no abandoned waiter still owns it.
 */
#include "runtime/async_mutex.hpp"
#include "runtime/deadline.hpp"

#include "runtime/runtime.hpp"

#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_future.hpp>
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace velmar::runtime {
namespace {

using namespace std::chrono_literals;

// Shared by the tasks of the ordering test. The std::mutex guards the fields, as the tasks run on
// several threads and the AsyncMutex is the very thing being tested.
struct Recorder {
  std::mutex mutex;
  std::vector<int> order;
  int inside = 0;
  // Highest number of tasks seen inside the lock at once; it stays 1 if exclusion holds.
  int most_inside = 0;
};

asio::awaitable<void> take_in_turn(AsyncMutex& mutex, Recorder& recorder, int index) {
  auto guard = co_await mutex.lock();
  {
    // This scope must end before the suspension below: the coroutine may resume on another thread,
    // and a std::mutex has to be unlocked by the thread that locked it.
    std::lock_guard lock(recorder.mutex);
    recorder.order.push_back(index);
    recorder.most_inside = std::max(recorder.most_inside, ++recorder.inside);
  }
  // Hold the lock across a suspension, so that others run meanwhile.
  asio::steady_timer pause(co_await asio::this_coro::executor, 1ms);
  co_await pause.async_wait(asio::use_awaitable);
  // Locals are destroyed in reverse order, so the count is lowered and this lock dropped before
  // guard hands the AsyncMutex to the next waiter.
  std::lock_guard lock(recorder.mutex);
  --recorder.inside;
}

asio::awaitable<bool> lock_and_release(AsyncMutex& mutex) {
  auto guard = co_await mutex.lock();
  co_return guard.owns_lock();
}

TEST(AsyncMutex, WaitersAreServedInArrivalOrderOneAtATime) {
  Runtime runtime(4, 1);
  AsyncMutex mutex;
  Recorder recorder;
  auto holder = mutex.try_lock();
  ASSERT_TRUE(holder.has_value());

  // A strand starts the tasks in order; each queues before the next starts.
  auto strand = asio::make_strand(runtime.io());
  std::vector<std::future<void>> tasks;
  for (int i = 0; i < 12; ++i) tasks.push_back(asio::co_spawn(strand, take_in_turn(mutex, recorder, i), asio::use_future));
  asio::post(strand, asio::use_future).get();  // every task is waiting now

  holder.reset();
  // Once every future is ready the tasks have ended and released their guards, so the recorder can
  // be read without its mutex.
  for (auto& task : tasks) ASSERT_EQ(task.wait_for(10s), std::future_status::ready);
  std::vector<int> expected(12);
  for (int i = 0; i < 12; ++i) expected[i] = i;
  EXPECT_EQ(recorder.order, expected);
  EXPECT_EQ(recorder.most_inside, 1);
  EXPECT_TRUE(mutex.try_lock().has_value());
}

TEST(AsyncMutex, TryLockFailsWhileHeld) {
  AsyncMutex mutex;
  auto first = mutex.try_lock();
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->owns_lock());
  EXPECT_FALSE(mutex.try_lock().has_value());
  first.reset();
  EXPECT_TRUE(mutex.try_lock().has_value());
}

TEST(AsyncMutex, TimedLockTimesOutAndTheLockStillWorks) {
  Runtime runtime(3, 1);
  AsyncMutex mutex;
  auto holder = mutex.try_lock();
  // The holder keeps the lock throughout, so the wait can end just by its 20 ms limit.
  auto timed_out = asio::co_spawn(runtime.executor(), mutex.try_lock_for(20ms), asio::use_future).get();
  EXPECT_FALSE(timed_out.has_value());

  holder.reset();  // the abandoned waiter must not keep the lock
  EXPECT_TRUE(mutex.try_lock().has_value());
  auto locked = asio::co_spawn(runtime.executor(), lock_and_release(mutex), asio::use_future);
  ASSERT_EQ(locked.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(locked.get());
}

TEST(AsyncMutex, TimedLockGetsTheLockReleasedInTime) {
  Runtime runtime(3, 1);
  AsyncMutex mutex;
  auto holder = mutex.try_lock();
  auto waiting = asio::co_spawn(runtime.executor(), mutex.try_lock_for(10s), asio::use_future);
  // Gives the waiter time to queue. Should it start later still, it finds the lock free and the
  // test passes as well.
  std::this_thread::sleep_for(20ms);
  holder.reset();
  ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
  auto guard = waiting.get();
  ASSERT_TRUE(guard.has_value());
  EXPECT_FALSE(mutex.try_lock().has_value()) << "the waiter owns it now";
  guard.reset();
  EXPECT_TRUE(mutex.try_lock().has_value());
}

TEST(AsyncMutex, GrantRacingTheTimeOutNeverLeavesItLocked) {
  Runtime runtime(4, 1);
  AsyncMutex mutex;
  for (int i = 0; i < 300; ++i) {
    auto holder = mutex.try_lock();
    ASSERT_TRUE(holder.has_value()) << "iteration " << i;
    // Limits run from 0 to 960 µs and release delays from 0 to 999 µs, on different cycles, so
    // either side may win. At i = 30 the limit is 200 µs and the delay 110, which favours the
    // grant; at i = 26 they are 40 and 962, which favours the time-out.
    auto limit = std::chrono::microseconds((i % 25) * 40);
    auto attempt = asio::co_spawn(runtime.executor(), mutex.try_lock_for(limit), asio::use_future);
    std::this_thread::sleep_for(std::chrono::microseconds((i * 37) % 1000));
    holder.reset();
    ASSERT_EQ(attempt.wait_for(5s), std::future_status::ready) << "iteration " << i;
    attempt.get().reset();  // release it when granted
    ASSERT_TRUE(mutex.try_lock().has_value()) << "left locked after iteration " << i;
  }
}

TEST(AsyncMutex, AReleasePastATimedWaitsLimitRefusesItBeforeItsTimeOutRuns) {
  asio::io_context io;  // run by hand: the time-out's handler cannot run before the release
  AsyncMutex mutex;
  auto holder = mutex.try_lock();
  const auto limit = 50ms;
  const auto started = std::chrono::steady_clock::now();
  auto attempt = asio::co_spawn(io, mutex.try_lock_for(limit), asio::use_future);
  // Runs what is ready without blocking, which starts the coroutine and leaves it queued.
  io.poll();
  ASSERT_EQ(mutex.waiting(), 1u);
  std::this_thread::sleep_until(started + limit + 1ms);
  // The waiter is still queued, as nobody has run its timer's handler, so the release itself has
  // to notice that the limit is past.
  holder.reset();
  io.run();
  EXPECT_FALSE(attempt.get().has_value()) << "granted past its limit";
  EXPECT_TRUE(mutex.try_lock().has_value());
}

// A deadline around the caller cancels the wait; the lock must stay usable.
TEST(AsyncMutex, CancelledWaitsLeaveTheLockUsable) {
  Runtime runtime(2, 1);
  AsyncMutex mutex;
  auto held = mutex.try_lock();
  ASSERT_TRUE(held);
  // A coroutine lambda reads its captures from the closure object, not from its own frame. The
  // closure therefore has to outlive the coroutine, which the named variable and the blocking
  // get() below ensure.
  auto cancelled_lock = [&]() -> asio::awaitable<bool> {
    auto wait = lock_and_release(mutex);
    auto outcome = co_await with_deadline(std::move(wait), 20ms);
    co_return outcome.has_value();
  };
  auto cancelled_timed_lock = [&]() -> asio::awaitable<bool> {
    // Its own limit of 1 s is far beyond the 20 ms deadline, so it is the cancellation that ends
    // this wait.
    auto wait = mutex.try_lock_for(1s);
    auto outcome = co_await with_deadline(std::move(wait), 20ms);
    co_return outcome.has_value();
  };
  EXPECT_FALSE(asio::co_spawn(runtime.io(), cancelled_lock(), asio::use_future).get());
  EXPECT_FALSE(asio::co_spawn(runtime.io(), cancelled_timed_lock(), asio::use_future).get());
  held->release();
  auto again = asio::co_spawn(runtime.io(), mutex.try_lock_for(1s), asio::use_future).get();
  EXPECT_TRUE(again.has_value()) << "the lock went to a cancelled waiter";
}

}  // namespace
}  // namespace velmar::runtime
