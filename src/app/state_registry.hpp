#pragma once
// Shared state registered once per type at start-up and borrowed by type.
#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

namespace velmar::app {

class StateRegistry {
 public:
  // Each state type names itself with `static constexpr std::string_view kTypeName`.
  template <class T>
  T& manage(std::unique_ptr<T> state) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = states_.try_emplace(std::type_index(typeid(T)));
    if (!inserted) throw std::logic_error(fmt::format("state for type '{}' is already being managed", T::kTypeName));
    T& ref = *state;
    it->second = std::shared_ptr<void>(std::move(state));
    return ref;
  }

  template <class T>
  T& get() const {
    std::lock_guard lock(mutex_);
    auto found = states_.find(std::type_index(typeid(T)));
    if (found == states_.end()) throw std::logic_error(fmt::format("state for type '{}' is not managed", T::kTypeName));
    return *static_cast<T*>(found->second.get());
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return states_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace velmar::app
