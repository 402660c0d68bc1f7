#pragma once
// Opening a TCP connection to a host and port: an IP literal is used as it
// stands, a name is resolved and its addresses are tried in the resolver's
// order until one connects. The system's lookup blocks, so each runs as a job
// of the pool for blocking work: one slow answer holds up no other connect. Cancelling the awaiting coroutine (a deadline, a
// lost race) stops the attempt at once and closes its socket.
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/thread_pool.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace velmar::runtime {

enum class TcpFailure {
  not_found,  // no such host, or a name without any address
  refused,    // nothing listens at the port
  other,
};

// Why no connection was made; what() is the display text of the last error.
class TcpConnectError : public std::runtime_error {
 public:
  TcpConnectError(TcpFailure kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
  TcpFailure kind() const { return kind_; }

 private:
  TcpFailure kind_;
};

// The connected socket, with TCP_NODELAY set when the system allows it.
// Throws TcpConnectError; a cancelled wait throws asio::system_error.
asio::awaitable<asio::ip::tcp::socket> connect_tcp(std::string host, std::uint16_t port,
                                                   asio::thread_pool& lookups);

// Tries the endpoints one after the other; the failure is that of the last one.
asio::awaitable<asio::ip::tcp::socket> connect_first_of(std::vector<asio::ip::tcp::endpoint> endpoints);

// "{} (os error {})" for operating-system errors, the plain message otherwise.
std::string error_display_text(const std::error_code& error);

}  // namespace velmar::runtime
