#pragma once
// Running live tails by tail id.
#include "runtime/registry.hpp"

#include <memory>
#include <string_view>

namespace velmar::shell {

class RunningTail;

struct TailRegistry : runtime::Registry<std::shared_ptr<RunningTail>> {
  static constexpr std::string_view kTypeName = "velmar_lib::shell::TailRegistry";
};

}  // namespace velmar::shell
