#pragma once
// Running scripts by run id.
#include "runtime/registry.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

namespace velmar::shell {

class RunningScript;

struct RunRegistry : runtime::Registry<std::shared_ptr<RunningScript>> {
  static constexpr std::string_view kTypeName = "velmar_lib::shell::RunRegistry";
  // Numbers the runs of this process: run-0 first; a launch that fails late uses its number up.
  std::atomic<std::uint64_t> runs{0};
};

}  // namespace velmar::shell
