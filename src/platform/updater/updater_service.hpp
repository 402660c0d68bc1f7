#pragma once
// The updater operations the page calls: `check` keeps the release it found under a number (`rid`) that
// `download_and_install` then names. One installation at a time. The network and disk work runs on the blocking
// pool; answers and progress events may come from its threads.
#include "platform/updater/updater.hpp"
#include "runtime/json_read.hpp"

#include <asio/thread_pool.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace velmar::platform {

using UpdaterRespond = std::function<void(bool ok, Json value)>;

class UpdaterService : public std::enable_shared_from_this<UpdaterService> {
 public:
  UpdaterService(asio::thread_pool& pool, UpdaterSettings settings);

  // Answers {rid, version, currentVersion, date, body} for a newer release, else null.
  void check(UpdaterRespond respond);
  // Sends {event: "Started", data: {contentLength}}, {event: "Progress", data: {chunkLength}} and
  // {event: "Finished"} to `on_event`, then answers null once the new program is in place.
  void download_and_install(std::uint64_t rid, std::function<void(const Json&)> on_event, UpdaterRespond respond);

 private:
  asio::thread_pool& pool_;
  const UpdaterSettings settings_;
  std::mutex mutex_;
  std::map<std::uint64_t, UpdateRelease> found_;
  std::uint64_t next_rid_ = 1;
  std::atomic<bool> installing_{false};
};

}  // namespace velmar::platform
