#pragma once
// Running live tails by tail id.
#include "runtime/registry.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

namespace velmar::shell {

class RunningTail;

struct TailRegistry : runtime::Registry<std::shared_ptr<RunningTail>> {
  static constexpr std::string_view kTypeName = "velmar_lib::shell::TailRegistry";
  // Numbers the tails of this process: a number is drawn only for an accepted tail.
  std::atomic<std::uint64_t> tails{0};
};

}  // namespace velmar::shell
