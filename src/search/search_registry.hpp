#pragma once
// Running searches by search id, with their stop flags.
#include "runtime/registry.hpp"

#include <memory>
#include <string_view>

namespace velmar::search {

class RunningSearch;

struct SearchRegistry : runtime::Registry<std::shared_ptr<RunningSearch>> {
  static constexpr std::string_view kTypeName = "velmar_lib::search::SearchRegistry";
};

}  // namespace velmar::search
