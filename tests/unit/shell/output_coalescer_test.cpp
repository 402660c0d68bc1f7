// The output coalescer on a stepped clock: when chunks go and what they hold.
#include "shell/output_coalescer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmar::shell {
namespace {

using Clock = OutputCoalescer::Clock;
using std::chrono::milliseconds;

struct Step {
  int at_ms;                      // when it happens
  std::size_t bytes;              // a message of this many bytes; 0: only look whether the buffer is due
  std::vector<std::size_t> sent;  // the chunks that go out at this step
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  // What take_all() must still return after the last step, in bytes.
  std::size_t left_at_end;
};

TEST(OutputCoalescer, ChunksGoAfterQuietOrAboveTheLimit) {
  // The quiet time restarts with each message: in the first row the last one comes at 10 ms, so
  // nothing is due at 25 and all 30 bytes go at 26. In the steady row the gaps of 10 ms never
  // reach 16, and only size sends the chunk: 60,000 bytes wait, 90,000 go whole.
  const Case cases[] = {
      {"a burst goes 16 ms after its last message", {{0, 10, {}}, {10, 20, {}}, {25, 0, {}}, {26, 0, {30}}}, 0},
      {"exactly 65,535 bytes wait", {{0, 65'535, {}}, {15, 0, {}}, {16, 0, {65'535}}}, 0},
      {"65,536 bytes go at once", {{0, 65'536, {65'536}}, {16, 0, {}}}, 0},
      {"a chunk holds the limit plus one message", {{0, 60'000, {}}, {1, 40'000, {100'000}}, {2, 5, {}}}, 5},
      {"steady output goes in large chunks", {{0, 30'000, {}}, {10, 30'000, {}}, {20, 30'000, {90'000}}}, 0},
      {"what waits at the end goes too", {{0, 7, {}}}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputCoalescer coalescer;
    // Time starts at the clock's epoch and moves only by the steps of the table, so no real
    // waiting is involved and the results do not depend on the speed of the machine.
    const Clock::time_point start{};
    for (const Step& step : c.steps) {
      auto now = start + milliseconds(step.at_ms);
      std::vector<std::size_t> sent;
      if (step.bytes > 0) {
        if (auto chunk = coalescer.add(std::string(step.bytes, 'x'), now)) sent.push_back(chunk->size());
      } else if (auto chunk = coalescer.take_due(now)) {
        sent.push_back(chunk->size());
      }
      EXPECT_EQ(sent, step.sent) << "at " << step.at_ms << " ms";
    }
    // Taking the rest must also clear the due time; a caller that sets a timer from due() would
    // otherwise wake for an empty buffer.
    EXPECT_EQ(coalescer.take_all().size(), c.left_at_end);
    EXPECT_TRUE(coalescer.empty());
    EXPECT_FALSE(coalescer.due());
  }
}

TEST(OutputCoalescer, BytesKeepTheirOrderAcrossMessages) {
  OutputCoalescer coalescer;
  Clock::time_point now{};
  EXPECT_FALSE(coalescer.add("ab", now));
  EXPECT_FALSE(coalescer.add("\x1b[0m", now + milliseconds(1)));
  // The message at 1 ms moves the due time to 1 + 16 = 17 ms; counted from the first message it
  // would be 16.
  EXPECT_EQ(coalescer.due(), now + milliseconds(17));
  EXPECT_EQ(coalescer.take_due(now + milliseconds(17)), std::optional<std::string>("ab\x1b[0m"));
}

}  // namespace
}  // namespace velmar::shell
