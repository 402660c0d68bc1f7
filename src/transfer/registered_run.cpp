#include "transfer/registered_run.hpp"

#include <exception>

namespace velmar::transfer {

asio::awaitable<TransferOutcome> run_registered(TransferRegistry& registry, const std::string& transfer_id,
                                                TransferBody body) {
  CancelFlag flag = registry.register_transfer(transfer_id);
  TransferOutcome outcome;
  try {
    outcome.bytes = co_await body(flag);
  } catch (const TransferFailure& failure) {
    outcome.error = failure.text;
  } catch (const std::exception& error) {
    outcome.error = error.what();
  }
  // A newer run under the same id keeps its entry, so it stays cancellable.
  registry.unregister_transfer(transfer_id, flag);
  co_return outcome;
}

void stop_if_cancelled(const CancelFlag& flag) {
  if (flag->load()) throw TransferFailure{std::string(kCancelledMarker)};
}

}  // namespace velmar::transfer
