#pragma once
// Pooled SSH connections by connection id (filled by the SSH connect command).
#include "runtime/async_mutex.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmar::ssh {

class SshConnection;

struct ConnectionPool {
  static constexpr std::string_view kTypeName = "velmar_lib::sftp::ConnectionPool";
  runtime::AsyncMutex mutex;
  std::unordered_map<std::string, std::shared_ptr<SshConnection>> connections;  // guarded by mutex
};

}  // namespace velmar::ssh
