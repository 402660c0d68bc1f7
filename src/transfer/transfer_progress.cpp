/*
 * Builds the progress payload and paces emissions by comparing clock readings with the last one
 * under a mutex.
 */
#include "transfer/transfer_progress.hpp"

namespace velmar::transfer {

Json transfer_progress_json(const TransferProgress& progress) {
  Json payload = Json::object();
  payload["id"] = progress.id;
  payload["transferred"] = progress.transferred;
  payload["total"] = progress.total;
  return payload;
}

TransferClock steady_transfer_clock() {
  return [] { return std::chrono::steady_clock::now(); };
}

ProgressPacer::ProgressPacer(TransferClock clock) : clock_(std::move(clock)), last_(clock_()) {}

void ProgressPacer::restart() {
  auto now = clock_();
  std::lock_guard lock(mutex_);
  last_ = now;
}

bool ProgressPacer::due() {
  // Read before the lock: a thread that had to wait may hold a reading older than last_, and the
  // negative difference then answers false.
  auto now = clock_();
  std::lock_guard lock(mutex_);
  if (now - last_ < kInterval) return false;
  last_ = clock_();
  return true;
}

}  // namespace velmar::transfer
