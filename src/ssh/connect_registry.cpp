/*
 * Links an attempt id to a signal shared by the connecting side, which waits on it, and the
 * cancelling side, which looks it up and raises it.
 */
#include "ssh/connect_registry.hpp"

#include <asio/use_awaitable.hpp>

namespace velmar::ssh {

// Consumes the stored permit; `raised()` stays true afterwards.
asio::awaitable<void> CancelSignal::wait() { co_await permit_.async_receive(asio::use_awaitable); }

std::shared_ptr<CancelSignal> register_attempt(ConnectRegistry& registry, std::string_view id,
                                               const asio::any_io_executor& executor) {
  auto signal = std::make_shared<CancelSignal>(executor);
  registry.insert(std::string(id), signal);  // a replaced signal is freed here, after the lock
  return signal;
}

void unregister_attempt(ConnectRegistry& registry, std::string_view id) { registry.take(id); }

void cancel_attempt(ConnectRegistry& registry, std::string_view id) {
  if (auto signal = registry.find(id)) (*signal)->raise();
}

}  // namespace velmar::ssh
