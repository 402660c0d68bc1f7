#pragma once
// Running searches by search id, with their stop flags.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmar::search {

class RunningSearch;

struct SearchRegistry {
  static constexpr std::string_view kTypeName = "velmar_lib::search::SearchRegistry";
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<RunningSearch>> entries;
};

}  // namespace velmar::search
