#pragma once
// Pooled FTP and FTPS connections by connection id.
#include "runtime/async_mutex.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmar::ftp {

class FtpConnection;

struct FtpPool {
  static constexpr std::string_view kTypeName = "velmar_lib::ftp::FtpPool";
  runtime::AsyncMutex mutex;
  std::unordered_map<std::string, std::shared_ptr<FtpConnection>> connections;  // guarded by mutex
};

}  // namespace velmar::ftp
