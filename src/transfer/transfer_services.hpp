#pragma once
// What a transfer command borrows from the program: the pool, the registry,
// where its progress events go and the clock that paces them.
#include "ssh/connection_pool.hpp"
#include "transfer/transfer_progress.hpp"
#include "transfer/transfer_registry.hpp"

namespace velmar::transfer {

struct TransferServices {
  ssh::ConnectionPool& pool;
  TransferRegistry& registry;
  ProgressSink progress;
  TransferClock clock = steady_transfer_clock();
};

}  // namespace velmar::transfer
