#pragma once
// The bytes of a data connection, plain or under TLS, on a non-blocking socket: what is already at hand is taken
// (or sent) at once, and only then does a wait go to the reactor, each of which costs a hand-off between worker
// threads. The TLS runs on OpenSSL over the socket itself: records are read ahead in large pieces and a whole chunk
// is encrypted before it goes out in one write (Asio's TLS stream moves one record per socket read, through a
// 17 KiB buffer, with a hand-off each).
#include <asio/awaitable.hpp>
#include <asio/error_code.hpp>
#include <asio/ip/tcp.hpp>

#include <cstddef>
#include <span>
#include <vector>

struct bio_st;
struct ssl_st;
struct ssl_ctx_st;

namespace velmar::ftp {

// Up to `into.size()` bytes from a non-blocking socket: whatever is at hand, after one wait when nothing is.
asio::awaitable<std::size_t> receive_some(asio::ip::tcp::socket& socket, std::span<char> into, asio::error_code& error);
// All of `bytes` to a non-blocking socket.
asio::awaitable<void> send_all(asio::ip::tcp::socket& socket, std::span<const char> bytes, asio::error_code& error);

// The TLS client of one data connection. Its failures come as Asio's TLS stream gives them: OpenSSL's reason in the
// TLS category, the socket's own error, asio::error::eof after the server's close_notify and
// asio::ssl::error::stream_truncated for a close without it.
class DataTls {
 public:
  // `socket` is non-blocking and outlives this.
  DataTls(asio::ip::tcp::socket& socket, ::ssl_ctx_st* context);
  ~DataTls();
  DataTls(const DataTls&) = delete;
  DataTls& operator=(const DataTls&) = delete;

  ::ssl_st* native_handle() const { return ssl_; }

  asio::awaitable<void> handshake(asio::error_code& error);
  // Up to `into.size()` bytes: the records at hand, after one wait for the network when none are.
  asio::awaitable<std::size_t> read_some(std::span<char> into, asio::error_code& error);
  asio::awaitable<void> write(std::span<const char> bytes, asio::error_code& error);
  // Our close_notify, then the server's awaited.
  asio::awaitable<void> shutdown(asio::error_code& error);

 private:
  enum class Step { done, wants_input, failed };
  // What the OpenSSL call that gave `result` left to do.
  Step classify(int result, asio::error_code& error);
  asio::awaitable<void> send_output(asio::error_code& error);
  asio::awaitable<void> wait_for_input(asio::error_code& error);

  static int bio_read(::bio_st* bio, char* into, int length);
  static int bio_write(::bio_st* bio, const char* bytes, int length);

  asio::ip::tcp::socket& socket_;
  ::ssl_st* ssl_ = nullptr;
  std::vector<char> output_;  // encrypted bytes not sent yet
  asio::error_code socket_error_;
  bool at_eof_ = false;
};

}  // namespace velmar::ftp
