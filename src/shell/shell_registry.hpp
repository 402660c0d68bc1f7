#pragma once
// Open terminals by terminal id, each with its channel writer and unacknowledged output.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmar::shell {

class TerminalSession;

struct ShellRegistry {
  static constexpr std::string_view kTypeName = "velmar_lib::shell::ShellRegistry";
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<TerminalSession>> entries;
};

}  // namespace velmar::shell
