#pragma once
// Open terminals by terminal id, each with its channel writer and unacknowledged output.
#include "runtime/registry.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

namespace velmar::shell {

struct TerminalSession;

struct ShellRegistry : runtime::Registry<std::shared_ptr<TerminalSession>> {
  static constexpr std::string_view kTypeName = "velmar_lib::shell::ShellRegistry";
  // Numbers the terminals: an id is never given twice, so a replaced terminal's late close names only itself.
  std::atomic<std::uint64_t> opened{0};
};

}  // namespace velmar::shell
