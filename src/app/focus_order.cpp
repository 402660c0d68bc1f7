/*
 * Keeps each label at most once, newest in front, under a mutex, and hands out copies that callers
 * read without the lock.
 */
#include "app/focus_order.hpp"

#include <algorithm>

namespace velmar::app {

void FocusOrder::focused(const std::string& label) {
  std::lock_guard lock(mutex_);
  labels_.erase(std::remove(labels_.begin(), labels_.end(), label), labels_.end());
  labels_.insert(labels_.begin(), label);
}

std::vector<std::string> FocusOrder::snapshot() const {
  std::lock_guard lock(mutex_);
  return labels_;
}

}  // namespace velmar::app
