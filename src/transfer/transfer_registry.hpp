#pragma once
// Running transfers by the page's transfer id, each with its cancel flag.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmar::transfer {

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

class TransferRegistry {
 public:
  static constexpr std::string_view kTypeName = "velmar_lib::sftp::TransferRegistry";

  // Registers (or replaces) the id and answers its fresh flag.
  CancelFlag register_transfer(const std::string& id);
  // Removes the entry only while it is still this caller's own flag.
  void unregister_transfer(const std::string& id, const CancelFlag& flag);
  // Sets the flag of a registered id; unknown ids change nothing.
  void cancel(const std::string& id);
  bool contains(const std::string& id) const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, CancelFlag> flags_;
};

}  // namespace velmar::transfer
