#pragma once
// A map of running things by id behind a plain mutex, held only to insert,
// take or copy: callers act on what they took after the lock is released
// (events, closing, waiting). The registries of the areas are built on it.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmar::runtime {

template <class Value>
class Registry {
 public:
  using Entry = std::pair<std::string, Value>;

  // Stores `value` under `id`, replacing any earlier value (returned, to be freed by the caller).
  std::optional<Value> insert(std::string id, Value value) {
    std::lock_guard lock(mutex_);
    auto [place, inserted] = entries_.try_emplace(std::move(id), std::move(value));
    if (inserted) return std::nullopt;
    return std::exchange(place->second, std::move(value));
  }

  // Stores `value` only when `admit` still answers true under the lock.
  template <class Admit>
  bool insert_if(std::string id, Value value, Admit admit) {
    std::lock_guard lock(mutex_);
    if (!admit()) return false;
    entries_.insert_or_assign(std::move(id), std::move(value));
    return true;
  }

  // Puts `value` in place of the entry of `id` only while that entry exists, so a
  // removal cannot fall between the look and the swap. False when it is gone.
  bool replace(std::string_view id, Value value) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(id);
    if (found == entries_.end()) return false;
    found->second = std::move(value);
    return true;
  }

  std::optional<Value> take(std::string_view id) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(id);
    if (found == entries_.end()) return std::nullopt;
    auto value = std::move(found->second);
    entries_.erase(found);
    return value;
  }

  // Removes and answers every entry that `pick` accepts.
  template <class Pick>
  std::vector<Entry> take_if(Pick pick) {
    std::vector<Entry> taken;
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (pick(it->first, it->second)) {
        auto node = entries_.extract(it++);
        taken.emplace_back(std::move(node.key()), std::move(node.mapped()));
      } else {
        ++it;
      }
    }
    return taken;
  }

  std::vector<Entry> take_all() {
    std::map<std::string, Value, std::less<>> all;
    {
      std::lock_guard lock(mutex_);
      all.swap(entries_);
    }
    std::vector<Entry> taken;
    taken.reserve(all.size());
    for (auto& entry : all) taken.emplace_back(entry.first, std::move(entry.second));
    return taken;
  }

  std::optional<Value> find(std::string_view id) const {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(id);
    if (found == entries_.end()) return std::nullopt;
    return found->second;
  }

  std::vector<Entry> snapshot() const {
    std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Value, std::less<>> entries_;
};

}  // namespace velmar::runtime
