#pragma once
// The frame around every transfer body: register the id, run, unregister
// only this run's own entry, and turn the body's failure into the outcome.
#include "transfer/transfer_outcome.hpp"
#include "transfer/transfer_registry.hpp"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace velmar::transfer {

// The body throws TransferFailure with the answer's text.
using TransferBody = std::function<asio::awaitable<std::uint64_t>(const CancelFlag&)>;

asio::awaitable<TransferOutcome> run_registered(TransferRegistry& registry, const std::string& transfer_id,
                                                TransferBody body);

// Throws TransferFailure with the marker when the flag is set.
void stop_if_cancelled(const CancelFlag& flag);

}  // namespace velmar::transfer
