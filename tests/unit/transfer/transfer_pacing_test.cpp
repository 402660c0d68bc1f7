// The pacing rule of "transfer:progress" on an injected clock, and the
// payload's member order.
#include "transfer/transfer_progress.hpp"

#include <gtest/gtest.h>

namespace velmar::transfer {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct ManualClock {
  // Shared, so the function handed to the pacer sees every later advance() even though it holds
  // its own copy of the pointer.
  std::shared_ptr<Clock::time_point> now = std::make_shared<Clock::time_point>();
  TransferClock clock() const {
    return [now = now] { return *now; };
  }
  void advance(Clock::duration step) const { *now += step; }
};

TEST(TransferPacing, SendsOnlyOnceAHundredMillisecondsHavePassed) {
  ManualClock time;
  ProgressPacer pacer(time.clock());
  struct Step {
    Clock::duration advance;
    bool due;
  };
  // due() changes state when it answers true: the wait starts again from that moment. After the
  // 250 ms step the surplus is not carried over, so 99 ms more is still too early.
  const Step steps[] = {
      {0ns, false},          {99'999'999ns, false}, {1ns, true},  // exactly 100 ms sends
      {50ms, false},         {50ms, true},          {0ns, false},  // the last emission moved
      {250ms, true},         {99ms, false},
  };
  for (const Step& step : steps) {
    time.advance(step.advance);
    EXPECT_EQ(pacer.due(), step.due);
  }
}

TEST(TransferPacing, RestartMovesTheLastEmission) {
  ManualClock time;
  ProgressPacer pacer(time.clock());
  time.advance(150ms);
  pacer.restart();
  // 210 ms after the start but only 60 ms after restart(), so nothing is due until 40 ms more.
  time.advance(60ms);
  EXPECT_FALSE(pacer.due());
  time.advance(40ms);
  EXPECT_TRUE(pacer.due());
}

TEST(TransferPacing, PayloadMembersInOrder) {
  // The total is the largest 64-bit value, which must be printed digit for digit; a double would
  // round it.
  EXPECT_EQ(transfer_progress_json({"t-1", 5, 18446744073709551615ull}).dump(),
            R"({"id":"t-1","transferred":5,"total":18446744073709551615})");
}

}  // namespace
}  // namespace velmar::transfer
