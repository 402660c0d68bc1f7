#pragma once
// Pooled FTP and FTPS connections by connection id.
#include "runtime/async_mutex.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmar::ftp {

class FtpConnection;

class FtpPool {
 public:
  static constexpr std::string_view kTypeName = "velmar_lib::ftp::FtpPool";
  using Entry = std::pair<std::string, std::shared_ptr<FtpConnection>>;

  asio::awaitable<std::size_t> size() {
    auto guard = co_await mutex_.lock();
    co_return connections_.size();
  }
  // Removes everything; nothing when the lock is still held elsewhere at `deadline`.
  asio::awaitable<std::vector<Entry>> take_all(std::chrono::steady_clock::time_point deadline) {
    auto guard = co_await mutex_.try_lock_for(deadline - std::chrono::steady_clock::now());
    if (!guard) co_return std::vector<Entry>{};
    std::vector<Entry> all(std::make_move_iterator(connections_.begin()), std::make_move_iterator(connections_.end()));
    connections_.clear();
    co_return all;
  }

 private:
  runtime::AsyncMutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<FtpConnection>> connections_;  // guarded by mutex_
};

}  // namespace velmar::ftp
