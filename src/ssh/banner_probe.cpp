#include "ssh/banner_probe.hpp"

#include "runtime/command_error.hpp"
#include "runtime/deadline.hpp"
#include "ssh/tcp_connect.hpp"
#include "text/text_codec.hpp"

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
constexpr std::size_t kGreetingBytes = 512;
constexpr std::size_t kMaxBannerCharacters = 120;

// The UTF-8 forms of the Unicode White_Space characters.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t", "\n", "\v", "\f", "\r", " ", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
    "\xE2\x81\x9F", "\xE3\x80\x80"};

std::string_view trim_white_space(std::string_view text) {
  for (bool trimmed = true; trimmed && !text.empty();) {
    trimmed = false;
    for (std::string_view space : kWhiteSpace) {
      if (text.starts_with(space)) {
        text.remove_prefix(space.size());
        trimmed = true;
      }
      if (text.ends_with(space)) {
        text.remove_suffix(space.size());
        trimmed = true;
      }
    }
  }
  return text;
}

// First line, control characters dropped, at most 120 characters, trimmed.
std::optional<std::string> clean_banner(std::string_view bytes) {
  const std::string text = text::to_utf8_lossy(bytes);
  std::string_view line = text;
  if (auto line_feed = line.find('\n'); line_feed != std::string_view::npos) {
    line = line.substr(0, line_feed);
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  std::string kept;
  kept.reserve(line.size());
  std::size_t characters = 0;
  // The lossy decoding leaves well-formed UTF-8, so the lead byte gives the length.
  for (std::size_t at = 0; at < line.size() && characters < kMaxBannerCharacters;) {
    const auto lead = static_cast<unsigned char>(line[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const bool control =
        lead < 0x20 || lead == 0x7F || (lead == 0xC2 && static_cast<unsigned char>(line[at + 1]) < 0xA0);
    if (!control) {
      kept.append(line.substr(at, length));
      ++characters;
    }
    at += length;
  }
  std::string_view banner = trim_white_space(kept);
  if (banner.empty()) return std::nullopt;
  return std::string(banner);
}

struct ConnectOutcome {
  std::optional<tcp::socket> socket;
  std::exception_ptr failure;
};

// The deadline race would wait out its whole limit after a task that throws,
// so the failure travels as a value.
asio::awaitable<ConnectOutcome> connect_settled(std::string host, std::uint16_t port) {
  ConnectOutcome outcome;
  try {
    // Named steps: GCC 12 mishandles a socket temporary built inside a co_await expression.
    tcp::socket socket = co_await connect_tcp(std::move(host), port);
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

CommandError connect_failure(const TcpConnectError& error, std::uint16_t port) {
  switch (error.kind()) {
    case TcpFailure::not_found:
      return CommandError("Hôte introuvable.");
    case TcpFailure::refused:
      return CommandError(fmt::format("Connexion refusée sur le port {} : rien n'écoute là.", port));
    case TcpFailure::other:
      break;
  }
  std::string_view text = error.what();
  if (text.find("nodename nor servname") != std::string_view::npos ||
      text.find("Name or service not known") != std::string_view::npos) {
    return CommandError("Hôte introuvable.");
  }
  return CommandError(fmt::format("Connexion impossible : {}", text));
}

asio::awaitable<Json> run_probe(std::string host, std::uint16_t port, ProbeLimits limits) {
  const auto start = std::chrono::steady_clock::now();
  auto outcome = co_await runtime::with_deadline(connect_settled(std::move(host), port), limits.connect);
  if (!outcome) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits.connect).count();
    throw CommandError(fmt::format("Pas de réponse après {} s.", seconds));
  }
  if (outcome->failure) {
    try {
      std::rethrow_exception(outcome->failure);
    } catch (const TcpConnectError& error) {
      throw connect_failure(error, port);
    }
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const auto millis =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());

  tcp::socket& socket = *outcome->socket;
  std::array<char, kGreetingBytes> buffer{};
  std::optional<std::size_t> count = co_await runtime::with_deadline(read_once(socket, buffer), limits.greeting);
  std::optional<std::string> banner;
  if (count && *count > 0) banner = clean_banner(std::string_view(buffer.data(), *count));
  asio::error_code ignored;
  socket.close(ignored);

  Json answer = Json::object();
  answer["banner"] = banner ? Json(*banner) : Json(nullptr);
  answer["millis"] = millis;
  co_return answer;
}

}  // namespace

asio::awaitable<Json> probe_server(std::string host, std::uint16_t port, ProbeLimits limits) {
  std::string trimmed(trim_white_space(host));
  if (trimmed.empty() || trimmed.size() > kMaxHostBytes) throw CommandError("Hôte invalide.");
  if (port == 0) throw CommandError("Port invalide.");
  // The deadline races cancel one branch from the other's completion; on a
  // strand the two never run at the same moment on different workers.
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  co_return co_await asio::co_spawn(strand, run_probe(std::move(trimmed), port, limits), asio::use_awaitable);
}

}  // namespace velmar::ssh
