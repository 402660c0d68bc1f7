/*
 * Keeps one shared cancel flag per transfer id behind a mutex; a flag lives on after its map entry
 * for whoever still holds it.
 */
#include "transfer/transfer_registry.hpp"

namespace velmar::transfer {

CancelFlag TransferRegistry::register_transfer(const std::string& id) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(mutex_);
  flags_[id] = flag;
  return flag;
}

void TransferRegistry::unregister_transfer(const std::string& id, const CancelFlag& flag) {
  std::lock_guard lock(mutex_);
  auto found = flags_.find(id);
  // After an id is registered again, the earlier transfer's late call finds another flag here and
  // leaves the newer entry alone.
  if (found != flags_.end() && found->second == flag) flags_.erase(found);
}

void TransferRegistry::cancel(const std::string& id) {
  CancelFlag flag;
  {
    std::lock_guard lock(mutex_);
    auto found = flags_.find(id);
    if (found == flags_.end()) return;
    flag = found->second;
  }
  flag->store(true);
}

bool TransferRegistry::contains(const std::string& id) const {
  std::lock_guard lock(mutex_);
  return flags_.count(id) > 0;
}

}  // namespace velmar::transfer
