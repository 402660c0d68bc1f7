#pragma once
// Our FTP and FTPS client: one control connection, plain or with explicit
// TLS, passive data connections to the control connection's peer, and a time
// limit on every wait. Not safe for concurrent callers: the pool's control
// lock puts its users one after another.
#include "ftp/ftp_reply.hpp"

#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmar::ftp {

// Every wait of a session is bounded; a time-out breaks the session, which then closes its control connection.
struct FtpTimings {
  std::chrono::steady_clock::duration connect = std::chrono::seconds(15);    // TCP connection and greeting
  std::chrono::steady_clock::duration handshake = std::chrono::seconds(15);  // each TLS handshake
  std::chrono::steady_clock::duration reply = std::chrono::seconds(60);      // each reply
  std::chrono::steady_clock::duration data_open = std::chrono::seconds(30);  // a data connection
  std::chrono::steady_clock::duration data_idle = std::chrono::seconds(60);  // no byte moved on a data connection
};

class DataConnection;
// A data connection is ended by the session (end_data, stop_data, abandon_data); whoever holds one may still drop it.
struct DataConnectionDelete {
  void operator()(DataConnection* data) const;
};
using DataHandle = std::unique_ptr<DataConnection, DataConnectionDelete>;

class FtpSession {
 public:
  FtpSession(const FtpSession&) = delete;
  FtpSession& operator=(const FtpSession&) = delete;
  ~FtpSession();

  // Connects and reads the 220 greeting. Throws FtpError.
  static asio::awaitable<std::unique_ptr<FtpSession>> connect(std::string host, std::uint16_t port,
                                                              asio::thread_pool& lookups, FtpTimings timings = {});

  // AUTH TLS (234), the handshake against `host` (its name, or an IP literal against the certificate's addresses),
  // then PBSZ 0 and PROT P (200 each). Throws FtpError.
  asio::awaitable<void> secure(const std::string& host);

  // Sends "WORD arg" (or "WORD" alone when `argument` is nothing) and reads the reply, which must carry one of
  // `accepted`; throws FtpError otherwise. An owed closing reply is read first.
  asio::awaitable<FtpReply> command(std::string_view word, std::optional<std::string_view> argument, Codes accepted);

  // "LIST path" over a passive data connection, its data handed to `take` piece by piece as it comes. When `take`
  // throws, the rest is not read: the transfer is stopped as our own early end (stop_data), and the exception goes on.
  asio::awaitable<void> list(std::string_view path, const std::function<void(std::string_view piece)>& take);

  // The next transfer starts at `offset`: REST goes right before its RETR or STOR. An owed closing reply is read
  // first, whatever it says; only a broken control connection or a time-out fails here.
  asio::awaitable<void> restart_at(std::uint64_t offset);

  // The data steps that listings and transfers share: PASV and the data connection, REST when one is set (350),
  // the command (150 or 125), the TLS handshake on the data connection, then reads or writes, then the end
  // (226 or 250).
  asio::awaitable<DataHandle> open_data(std::string_view word, std::string_view argument);
  // Up to `into.size()` bytes; 0 at the end of the data.
  asio::awaitable<std::size_t> read_data(DataConnection& data, std::span<char> into);
  // All of `into`, fewer bytes only at the end of the data; the idle limit runs from the last byte that came.
  asio::awaitable<std::size_t> fill_data(DataConnection& data, std::span<char> into);
  asio::awaitable<void> write_data(DataConnection& data, std::span<const char> bytes);
  // Closes the data connection (TLS shutdown first) and reads the closing reply.
  asio::awaitable<void> end_data(DataHandle data);
  // Our own early end: ABOR, the data read on until the server closes it (2 s at most), the data connection closed
  // without waiting for the server's TLS side, then the transfer's closing reply, whatever its code (a cut transfer
  // earns 426 or 451), and ABOR's. Throws only when a reply does not come.
  asio::awaitable<FtpReply> stop_data(DataHandle data);
  // A data connection dropped without its end leaves the closing reply owed; the next command reads it.
  void abandon_data(DataHandle data);

  // QUIT within `limit`; never throws.
  asio::awaitable<void> quit(std::chrono::steady_clock::duration limit);
  // NOOP answered with 200 within `limit`; false (and the session broken) otherwise.
  asio::awaitable<bool> noop(std::chrono::steady_clock::duration limit);

  // Whether the server's FEAT lists `name` (say "MFMT"), asked once per session: a server that refuses FEAT offers
  // nothing. Throws FtpError when the session breaks on the way.
  asio::awaitable<bool> offers(std::string_view name);

  bool broken() const { return broken_.has_value(); }
  // Called once, when the session breaks, after it closed its control connection (on the thread of the command
  // that broke it). Set before the session is shared.
  void on_break(std::function<void()> listener) { on_break_ = std::move(listener); }
  // The control connection's local port (0 once closed), to find the server's side of it.
  std::uint16_t local_port() const;
  // Whether TLS 1.3 protects the control connection (for the tests of session reuse).
  bool tls13() const;
  const FtpTimings& timings() const { return timings_; }
  // For the rest of the session's life (the tests of time-outs shorten them once logged in).
  void set_timings(const FtpTimings& timings) { timings_ = timings; }

 private:
  struct Impl;
  explicit FtpSession(std::unique_ptr<Impl> impl, FtpTimings timings);

  asio::awaitable<FtpReply> read_reply();
  asio::awaitable<FtpReply> read_reply_within(std::chrono::steady_clock::duration limit);
  asio::awaitable<FtpReply> read_reply_unbounded();
  asio::awaitable<std::string> read_line();
  // Runs one wait of the session under `limit`; a time-out breaks the session, and so does a failure of the
  // control connection (its replies could no longer be told apart).
  enum class OnFailure { breaks, keeps };
  template <class T>
  asio::awaitable<T> bounded(asio::awaitable<T> task, std::chrono::steady_clock::duration limit, std::string_view what,
                             OnFailure on_failure = OnFailure::breaks);
  asio::awaitable<void> send_line(std::string_view word, std::optional<std::string_view> argument);
  asio::awaitable<void> settle_owed();
  [[noreturn]] void fail(const FtpError& error);
  void break_off(std::string why);
  void check_usable() const;

  std::unique_ptr<Impl> impl_;
  FtpTimings timings_;
  bool owed_ = false;
  std::optional<std::uint64_t> restart_;
  std::optional<std::string> broken_;
  std::optional<FtpReply> features_;
  std::function<void()> on_break_;
};

}  // namespace velmar::ftp
