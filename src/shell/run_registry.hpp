#pragma once
// Running scripts by run id.
#include "runtime/registry.hpp"

#include <memory>
#include <string_view>

namespace velmar::shell {

class RunningScript;

struct RunRegistry : runtime::Registry<std::shared_ptr<RunningScript>> {
  static constexpr std::string_view kTypeName = "velmar_lib::shell::RunRegistry";
};

}  // namespace velmar::shell
