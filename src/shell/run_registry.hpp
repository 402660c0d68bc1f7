#pragma once
// Running scripts by run id.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmar::shell {

class RunningScript;

struct RunRegistry {
  static constexpr std::string_view kTypeName = "velmar_lib::shell::RunRegistry";
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<RunningScript>> entries;
};

}  // namespace velmar::shell
