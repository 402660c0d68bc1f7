#include "ssh/connect_registry.hpp"

#include <asio/use_awaitable.hpp>

namespace velmar::ssh {

asio::awaitable<void> CancelSignal::wait() { co_await permit_.async_receive(asio::use_awaitable); }

std::shared_ptr<CancelSignal> register_attempt(ConnectRegistry& registry, std::string_view id,
                                               const asio::any_io_executor& executor) {
  auto signal = std::make_shared<CancelSignal>(executor);
  std::lock_guard lock(registry.mutex);
  registry.attempts.insert_or_assign(std::string(id), signal);
  return signal;
}

void unregister_attempt(ConnectRegistry& registry, std::string_view id) {
  std::shared_ptr<CancelSignal> released;  // freed after the lock
  std::lock_guard lock(registry.mutex);
  auto found = registry.attempts.find(std::string(id));
  if (found == registry.attempts.end()) return;
  released = std::move(found->second);
  registry.attempts.erase(found);
}

void cancel_attempt(ConnectRegistry& registry, std::string_view id) {
  std::lock_guard lock(registry.mutex);
  auto found = registry.attempts.find(std::string(id));
  if (found != registry.attempts.end()) found->second->raise();
}

}  // namespace velmar::ssh
