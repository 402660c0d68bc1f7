#pragma once
// The "transfer:progress" payload and the pacing rule every transfer follows:
// a first event, then at most one per 100 ms of the transfer's own clock,
// then a final one after success.
#include "runtime/json_read.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace velmar::transfer {

struct TransferProgress {
  std::string id;
  std::uint64_t transferred = 0;
  std::uint64_t total = 0;
  bool operator==(const TransferProgress&) const = default;
};

// {"id", "transferred", "total"} in that order.
Json transfer_progress_json(const TransferProgress& progress);

// Sends one event; must not throw (a failure to send is the sink's to swallow).
using ProgressSink = std::function<void(const TransferProgress&)>;

// The monotonic clock of a transfer; tests give their own.
using TransferClock = std::function<std::chrono::steady_clock::time_point()>;
TransferClock steady_transfer_clock();

// One transfer's instant of last emission. Safe to share between the chunk
// workers of one download.
class ProgressPacer {
 public:
  static constexpr std::chrono::milliseconds kInterval{100};

  explicit ProgressPacer(TransferClock clock);

  // The last emission becomes now.
  void restart();
  // True when at least kInterval has passed since the last emission, which
  // then becomes a fresh reading of the clock.
  bool due();

 private:
  TransferClock clock_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace velmar::transfer
