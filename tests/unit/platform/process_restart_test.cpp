#include "platform/process_restart.hpp"

#include <gtest/gtest.h>

namespace velmar::platform {
namespace {

// A restart after an update must run the file now at the start path, not /proc/self/exe (the replaced one).
TEST(ProcessRestart, StartPathIsResolvedWhenTheCommandLineIsKept) {
  char name[] = "velmar";
  char* argv[] = {name, nullptr};
  remember_command_line(1, argv);
  auto resolved = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(executable_path(), resolved);
  EXPECT_TRUE(executable_path().is_absolute());
}

}  // namespace
}  // namespace velmar::platform
