#pragma once
// Running searches by search id, with their stop flags.
#include "runtime/registry.hpp"

#include <atomic>
#include <memory>
#include <string_view>

namespace velmar::ssh {
class SshChannel;
}

namespace velmar::search {

// How a running search is stopped from outside its runner: the channel of its
// server command, or the flag its walk of folders reads before each folder.
class RunningSearch {
 public:
  std::shared_ptr<ssh::SshChannel> channel;
  std::shared_ptr<std::atomic<bool>> stop;
};

struct SearchRegistry : runtime::Registry<std::shared_ptr<RunningSearch>> {
  static constexpr std::string_view kTypeName = "velmar_lib::search::SearchRegistry";
};

}  // namespace velmar::search
