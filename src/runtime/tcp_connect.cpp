#include "runtime/tcp_connect.hpp"

#include "runtime/os_error.hpp"
#include "runtime/reply_slot.hpp"

#include <asio/cancellation_state.hpp>
#include <asio/error.hpp>
#include <asio/post.hpp>
#include <asio/ip/address.hpp>
#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>

#include <memory>
#include <utility>

namespace velmar::runtime {
namespace {

using asio::ip::tcp;

struct Resolution {
  asio::error_code error;
  tcp::resolver::results_type results;
};

// Stops a coroutine whose wait was cancelled instead of trying the next step.
asio::awaitable<void> stop_if_cancelled(const asio::error_code& error) {
  asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
  if (error == asio::error::operation_aborted || state.cancelled() != asio::cancellation_type::none) {
    throw asio::system_error(asio::error::operation_aborted);
  }
}

TcpFailure failure_kind(const asio::error_code& error) {
  if (error == asio::error::connection_refused) return TcpFailure::refused;
  if (error == asio::error::host_not_found || error == asio::error::no_data) return TcpFailure::not_found;
  return TcpFailure::other;
}

// A lookup cannot be interrupted once it runs, so it answers into a slot: a
// cancelled caller stops waiting at once and a late answer is dropped with the slot.
asio::awaitable<std::vector<tcp::endpoint>> resolve(std::string host, std::uint16_t port,
                                                    asio::thread_pool& lookups) {
  auto executor = co_await asio::this_coro::executor;
  auto slot = runtime::make_reply_slot<Resolution>(executor);
  auto lookup = [&lookups, slot, host = std::move(host), port] {
    // Numeric service and no address-configured filter: the system's plain answer.
    tcp::resolver resolver(lookups);
    Resolution outcome;
    outcome.results = resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service, outcome.error);
    slot->set(std::move(outcome));
  };
  asio::post(lookups, std::move(lookup));
  Resolution outcome = co_await slot->wait();
  if (outcome.error) {
    co_await stop_if_cancelled(outcome.error);
    throw TcpConnectError(failure_kind(outcome.error), error_display_text(outcome.error));
  }
  std::vector<tcp::endpoint> endpoints;
  for (const auto& entry : outcome.results) endpoints.push_back(entry.endpoint());
  co_return endpoints;
}

}  // namespace

std::string error_display_text(const std::error_code& error) {
  if (error.category() == asio::system_category() || error.category() == std::system_category()) {
    return runtime::os_error_text(error.message(), error.value());
  }
  return error.message();
}

asio::awaitable<tcp::socket> connect_first_of(std::vector<tcp::endpoint> endpoints) {
  if (endpoints.empty()) throw TcpConnectError(TcpFailure::not_found, "aucune adresse pour ce nom d'hôte");
  auto executor = co_await asio::this_coro::executor;
  asio::error_code last;
  for (const auto& endpoint : endpoints) {
    // A failed attempt's socket is closed before the next address is tried.
    tcp::socket socket(executor);
    asio::error_code error;
    co_await socket.async_connect(endpoint, asio::redirect_error(asio::use_awaitable, error));
    if (!error) {
      asio::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);
      co_return socket;
    }
    co_await stop_if_cancelled(error);
    last = error;
  }
  throw TcpConnectError(failure_kind(last), error_display_text(last));
}

asio::awaitable<tcp::socket> connect_tcp(std::string host, std::uint16_t port, asio::thread_pool& lookups) {
  // The system resolver would take an empty name for the loopback host and
  // stop reading at a NUL byte: neither names the host that was asked for.
  if (host.empty() || host.find('\0') != std::string::npos) {
    throw TcpConnectError(TcpFailure::not_found, "nom d'hôte invalide");
  }
  asio::error_code not_literal;
  asio::ip::address address = asio::ip::make_address(host, not_literal);
  std::vector<tcp::endpoint> endpoints;
  if (not_literal) {
    endpoints = co_await resolve(std::move(host), port, lookups);
  } else {
    endpoints.emplace_back(address, port);
  }
  co_return co_await connect_first_of(std::move(endpoints));
}

}  // namespace velmar::runtime
