// Acknowledgements of a terminal's output: saturating, and waking a gated reader only once the
// count is down to the resume mark.
#include "shell/terminal_flow.hpp"

#include <gtest/gtest.h>

namespace velmar::shell {
namespace {

TEST(TerminalFlow, AcknowledgementsSubtractDownToZeroAndWakeAtTheResumeMark) {
  struct Case {
    std::uint64_t unacked, bytes, left;
    bool wakes;
  };
  const Case cases[] = {
      {kGateAbove + 1, kGateAbove + 1 - kResumeAt, kResumeAt, true},
      {kGateAbove + 1, kGateAbove - kResumeAt, kResumeAt + 1, false},
      {100, 40, 60, true},
      {100, 1'000, 0, true},
      {0, 5, 0, true},
  };
  for (const Case& c : cases) {
    TerminalFlow flow;
    flow.unacked = c.unacked;
    EXPECT_EQ(flow.acknowledge(c.bytes), c.wakes) << c.unacked << " - " << c.bytes;
    EXPECT_EQ(flow.unacked.load(), c.left) << c.unacked << " - " << c.bytes;
  }
}

}  // namespace
}  // namespace velmar::shell
