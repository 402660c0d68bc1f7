#pragma once
// Pending connection attempts by attempt id, so that one can be cancelled.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmar::ssh {

class AttemptSignal;

struct ConnectRegistry {
  static constexpr std::string_view kTypeName = "velmar_lib::sftp::ConnectRegistry";
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<AttemptSignal>> attempts;
};

}  // namespace velmar::ssh
