#pragma once
// Open external edit sessions by edit id, the id counter, and the process's one file watcher.
#include "platform/file_watcher.hpp"
#include "runtime/registry.hpp"

#include <asio/any_io_executor.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

namespace velmar::edit {

struct EditSession;

struct EditRegistry : runtime::Registry<std::shared_ptr<EditSession>> {
  static constexpr std::string_view kTypeName = "velmar_lib::edit::EditRegistry";

  std::atomic<std::uint64_t> next_number{0};  // "edit-0" first, at every start

  // Made on first need; throws std::runtime_error with the system's text.
  std::shared_ptr<platform::FileWatcher> watcher(const asio::any_io_executor& executor) {
    std::lock_guard lock(watcher_mutex_);
    if (!watcher_) watcher_ = platform::FileWatcher::create(executor);
    return watcher_;
  }

 private:
  std::mutex watcher_mutex_;
  std::shared_ptr<platform::FileWatcher> watcher_;
};

}  // namespace velmar::edit
