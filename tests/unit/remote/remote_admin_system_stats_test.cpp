// Cutting the system snapshot's output into its five sections.
#include "remote/remote_admin_commands.hpp"

#include <gtest/gtest.h>

namespace velmar::remote {
namespace {

// Cuts one output string at each `@@@VELMAR@@@` marker into five trimmed sections, then checks
// their values and their order in the resulting JSON object.
TEST(SystemStatsSections, CutAtEachSeparator) {
  struct Case {
    std::string output;
    std::vector<std::string> sections;  // df, mem, uptime, processes, os
  };
  // There are always five sections: missing ones are empty, and a sixth piece such as `f` is
  // dropped. A marker cut short is no separator and stays in the text.
  const Case cases[] = {
      {"Filesystem 1024-blocks\n/dev/sda1 10\n@@@VELMAR@@@\nMem: 1 2\n@@@VELMAR@@@\n 10:00 up 1 day\n@@@VELMAR@@@\n"
       "PID %CPU\n1 0.0\n@@@VELMAR@@@\nLinux 6.1\n",
       {"Filesystem 1024-blocks\n/dev/sda1 10", "Mem: 1 2", "10:00 up 1 day", "PID %CPU\n1 0.0", "Linux 6.1"}},
      {"df\n@@@VELMAR@@@\n@@@VELMAR@@@\nup\n", {"df", "", "up", "", ""}},
      {"", {"", "", "", "", ""}},
      {"a@@@VELMAR@@@b@@@VELMAR@@@c@@@VELMAR@@@d@@@VELMAR@@@e@@@VELMAR@@@f", {"a", "b", "c", "d", "e"}},
      {"cut in the midd@@@VEL", {"cut in the midd@@@VEL", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    auto stats = system_stats_from_output(c.output);
    ASSERT_EQ(stats.size(), 5u);
    std::vector<std::string> got;
    // Values are gathered in the object's own order, so comparing the lists also checks that
    // order.
    for (const auto& [key, value] : stats.items()) got.push_back(value.get<std::string>());
    EXPECT_EQ(got, c.sections);
    EXPECT_EQ(stats.begin().key(), "df");
    EXPECT_EQ((--stats.end()).key(), "os");
  }
}

}  // namespace
}  // namespace velmar::remote
