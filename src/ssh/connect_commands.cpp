/*
 * Bodies of the page's connection commands, each answering with JSON. A connect carrying an
 * attempt id races the establishment against a cancel signal kept in the registry, where
 * `connect_cancel` finds it by that id. The others work on the pool or the idle setting.
 */
#include "ssh/ssh_commands.hpp"

#include "runtime/command_error.hpp"

#include "runtime/deadline.hpp"
#include <asio/this_coro.hpp>

#include <limits>

namespace velmar::ssh {

asio::awaitable<Json> sftp_connect(ConnectionPool& pool, ConnectRegistry& registry, ConnectParams params,
                                   std::optional<std::string> attempt_id, ConnectEnvironment environment) {
  if (!attempt_id) co_return Json(co_await establish_ssh_session(pool, std::move(params), std::move(environment)));

  auto signal = register_attempt(registry, *attempt_id, co_await asio::this_coro::executor);
  std::variant<std::string, std::monostate> outcome;
  // The entry must leave the registry on both ways out, hence the catch that unregisters and
  // rethrows. The lambda shares ownership of the signal, so it can still be asked after the entry
  // is gone.
  try {
    // The loser is cancelled where it waits; an abandoned establishment closes what it opened.
    auto establishment = establish_ssh_session(pool, std::move(params), std::move(environment),
                                               [signal] { return signal->raised(); });
    auto cancelled = signal->wait();
    outcome = co_await runtime::first_of(std::move(establishment), std::move(cancelled));
  } catch (...) {
    unregister_attempt(registry, *attempt_id);
    throw;
  }
  unregister_attempt(registry, *attempt_id);
  // Index 0 is the establishment's connection id, index 1 the signal's wait ending first.
  if (outcome.index() == 1) throw CommandError("VELMAR_CANCELLED");
  co_return Json(std::get<0>(std::move(outcome)));
}

Json connect_cancel(ConnectRegistry& registry, const std::string& attempt_id) {
  cancel_attempt(registry, attempt_id);
  return nullptr;
}

asio::awaitable<Json> sftp_disconnect(ConnectionPool& pool, std::string connection_id) {
  auto connection = co_await remove_connection(pool, connection_id);
  // Out of the pool first, so no new lookup can find the connection while it closes. An unknown id
  // is no error.
  if (connection) co_await close_ssh_session(*connection);
  co_return nullptr;
}

asio::awaitable<Json> sftp_active_connections(ConnectionPool& pool) {
  Json ids = Json::array();
  for (auto& id : co_await list_connection_ids(pool)) ids.push_back(std::move(id));
  co_return ids;
}

Json set_idle_timeout(IdleConfig& config, std::uint64_t minutes) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  // Saturates instead of wrapping: 15 minutes become 900 seconds, while a product beyond 64 bits
  // becomes the maximum.
  config.seconds = minutes > kMax / 60 ? kMax : minutes * 60;
  return nullptr;
}

}  // namespace velmar::ssh
