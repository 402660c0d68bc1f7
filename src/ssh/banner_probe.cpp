/*
 * Tests whether a host answers on a port and reads the first bytes it sends. probe_server checks
 * the input and moves the work to a strand, where run_probe connects and then reads, each step
 * under its own deadline. A failed connection is an error, but a server that connects and says
 * nothing still gives an answer, with a null banner.
 */
#include "ssh/banner_probe.hpp"

#include "runtime/command_error.hpp"
#include "runtime/deadline.hpp"
#include "ssh/banner_text.hpp"
#include "runtime/tcp_connect.hpp"

#include <asio/co_spawn.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/redirect_error.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>

#include <array>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

namespace velmar::ssh {
namespace {

using asio::ip::tcp;

constexpr std::size_t kMaxHostBytes = 255;
// The size of the single read; a longer greeting is cut here.
constexpr std::size_t kGreetingBytes = 512;

// Holds either the socket or the failure, so `failure` must be looked at before `socket` is used.
struct ConnectOutcome {
  std::optional<tcp::socket> socket;
  std::exception_ptr failure;
};

// The deadline race would wait out its whole limit after a task that throws,
// so the failure travels as a value.
asio::awaitable<ConnectOutcome> connect_settled(asio::thread_pool& lookups, std::string host, std::uint16_t port) {
  ConnectOutcome outcome;
  try {
    // Named steps: GCC 12 mishandles a socket temporary built inside a co_await expression.
    tcp::socket socket = co_await runtime::connect_tcp(std::move(host), port, lookups);
    outcome.socket.emplace(std::move(socket));
  } catch (...) {
    outcome.failure = std::current_exception();
  }
  co_return outcome;
}

// Bytes read by one read; 0 after an error or when the server closed.
asio::awaitable<std::size_t> read_once(tcp::socket& socket, std::array<char, kGreetingBytes>& buffer) {
  asio::error_code error;
  std::size_t count =
      co_await socket.async_read_some(asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, error));
  co_return error ? 0 : count;
}

// The kind decides first. An error of kind `other` may still be a failed lookup, recognised by the
// resolver's wording on macOS or on Linux with glibc.
CommandError connect_failure(const runtime::TcpConnectError& error, std::uint16_t port) {
  switch (error.kind()) {
    case runtime::TcpFailure::not_found:
      return CommandError("Hôte introuvable.");
    case runtime::TcpFailure::refused:
      return CommandError(fmt::format("Connexion refusée sur le port {} : rien n'écoute là.", port));
    case runtime::TcpFailure::other:
      break;
  }
  std::string_view text = error.what();
  if (text.find("nodename nor servname") != std::string_view::npos ||
      text.find("Name or service not known") != std::string_view::npos) {
    return CommandError("Hôte introuvable.");
  }
  return CommandError(fmt::format("Connexion impossible : {}", text));
}

asio::awaitable<Json> run_probe(asio::thread_pool& lookups, std::string host, std::uint16_t port, ProbeLimits limits) {
  // The time runs from here to the established connection, name lookup included; the wait for the
  // greeting is not counted.
  const auto start = std::chrono::steady_clock::now();
  auto outcome = co_await runtime::with_deadline(connect_settled(lookups, std::move(host), port), limits.connect);
  if (!outcome) {
    // Whole seconds, rounded down: a limit of 2,500 ms reads "2 s".
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits.connect).count();
    throw CommandError(fmt::format("Pas de réponse après {} s.", seconds));
  }
  if (outcome->failure) {
    // Only connection errors are turned into a text for the user; another exception leaves this
    // block as it was caught.
    try {
      std::rethrow_exception(outcome->failure);
    } catch (const runtime::TcpConnectError& error) {
      throw connect_failure(error, port);
    }
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const auto millis =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());

  tcp::socket& socket = *outcome->socket;
  std::array<char, kGreetingBytes> buffer{};
  // No value means the limit passed, and 0 means an error or a closed connection; both leave the
  // banner null instead of failing the probe.
  std::optional<std::size_t> count = co_await runtime::with_deadline(read_once(socket, buffer), limits.greeting);
  std::optional<std::string> banner;
  if (count && *count > 0) banner = clean_banner(std::string_view(buffer.data(), *count));
  // With an error code to fill, a failing close does not throw and lose the answer.
  asio::error_code ignored;
  socket.close(ignored);

  Json answer = Json::object();
  answer["banner"] = banner ? Json(*banner) : Json(nullptr);
  answer["millis"] = millis;
  co_return answer;
}

}  // namespace

asio::awaitable<Json> probe_server(asio::thread_pool& lookups, std::string host, std::uint16_t port,
                                   ProbeLimits limits) {
  // The length is tested after trimming, so surrounding white space does not count; 255 bytes pass
  // and 256 are refused.
  std::string trimmed(trim_white_space(host));
  if (trimmed.empty() || trimmed.size() > kMaxHostBytes) throw CommandError("Hôte invalide.");
  if (port == 0) throw CommandError("Port invalide.");
  // The deadline races cancel one branch from the other's completion; on a
  // strand the two never run at the same moment on different workers.
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  // Awaiting the spawned probe brings its answer, or the exception it threw on the strand, back to
  // the caller.
  co_return co_await asio::co_spawn(strand, run_probe(lookups, std::move(trimmed), port, limits), asio::use_awaitable);
}

}  // namespace velmar::ssh
