#pragma once
// Open terminals by terminal id, each with its channel writer and unacknowledged output.
#include "runtime/registry.hpp"

#include <memory>
#include <string_view>

namespace velmar::shell {

class TerminalSession;

struct ShellRegistry : runtime::Registry<std::shared_ptr<TerminalSession>> {
  static constexpr std::string_view kTypeName = "velmar_lib::shell::ShellRegistry";
};

}  // namespace velmar::shell
