#pragma once
// Running live tails by tail id.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmar::shell {

class RunningTail;

struct TailRegistry {
  static constexpr std::string_view kTypeName = "velmar_lib::shell::TailRegistry";
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<RunningTail>> entries;
};

}  // namespace velmar::shell
