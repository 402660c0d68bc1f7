#include "ftp/ftp_session.hpp"

#include "ftp/data_stream.hpp"
#include "runtime/deadline.hpp"
#include "runtime/tcp_connect.hpp"

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/redirect_error.hpp>
#include <asio/ssl.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <deque>
#include <exception>
#include <utility>

namespace velmar::ftp {

namespace {

using asio::ip::tcp;
using TlsStream = asio::ssl::stream<tcp::socket&>;

std::string seconds_text(std::chrono::steady_clock::duration limit) {
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
  if (millis % 1000 == 0) return fmt::format("{} s", millis / 1000);
  return fmt::format("{} ms", millis);
}

std::string network_text(const asio::error_code& error) {
  if (error == asio::error::eof) return "connection closed by the server";
  return runtime::error_display_text(error);
}

// The reason OpenSSL gives, and the certificate check's own when it failed.
std::string tls_text(const asio::error_code& error, SSL* ssl) {
  std::string text = error.category() == asio::error::get_ssl_category() ||
                             error == asio::ssl::error::stream_truncated
                         ? error.message()
                         : network_text(error);
  if (ssl != nullptr) {
    const long verdict = SSL_get_verify_result(ssl);
    if (verdict != X509_V_OK) text += fmt::format(" ({})", X509_verify_cert_error_string(verdict));
  }
  return text;
}

// Asio keeps its own pointer in a context's app data: ours goes in a slot of its own.
int tls_state_slot() {
  static const int slot = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return slot;
}

bool is_ip_literal(const std::string& host) {
  asio::error_code not_literal;
  asio::ip::make_address(host, not_literal);
  return !not_literal;
}

}  // namespace

// The TLS settings of one session and the tickets its data connections resume.
struct TlsState {
  asio::ssl::context context{asio::ssl::context::tls_client};
  std::string host;
  bool ip_literal = false;
  std::deque<SSL_SESSION*> unused;  // owned references
  // An untouched copy of the last session a data connection resumed: OpenSSL offers a TLS 1.3 ticket only once,
  // and servers that renew no ticket on an upload's connection (ProFTPD) expect the same ticket again.
  SSL_SESSION* last_good = nullptr;

  TlsState() = default;
  TlsState(const TlsState&) = delete;
  TlsState& operator=(const TlsState&) = delete;
  ~TlsState() {
    for (SSL_SESSION* session : unused) SSL_SESSION_free(session);
    if (last_good != nullptr) SSL_SESSION_free(last_good);
  }

  // The session the next data connection offers (an owned reference, or null): a ticket not used yet, else the
  // last one that resumed, else the control connection's own.
  SSL_SESSION* next_offer(SSL* control) {
    if (!unused.empty()) {
      SSL_SESSION* session = unused.front();
      unused.pop_front();
      return session;
    }
    if (last_good != nullptr) return SSL_SESSION_dup(last_good);
    return SSL_get1_session(control);
  }

  void resumed_with(SSL_SESSION* pristine) {
    if (last_good != nullptr) SSL_SESSION_free(last_good);
    last_good = pristine;
  }

  static int keep_session(SSL* ssl, SSL_SESSION* session) {
    auto* state = static_cast<TlsState*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), tls_state_slot()));
    if (state == nullptr) return 0;
    state->unused.push_back(session);
    return 1;  // the reference is ours now
  }

  void configure() {
    SSL_CTX* native = context.native_handle();
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    SSL_CTX_set_ex_data(native, tls_state_slot(), this);
    // Servers that require the data connections to resume the control session: keep every session and
    // ticket they hand us, and resume each data connection with one not used before.
    SSL_CTX_set_session_cache_mode(native, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(native, &TlsState::keep_session);
    context.set_default_verify_paths();
    context.set_verify_mode(asio::ssl::verify_peer);
  }

  // The name checks and the server name of one connection.
  void prepare(SSL* ssl) const {
    if (ip_literal) {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
    } else {
      SSL_set_tlsext_host_name(ssl, host.c_str());
      SSL_set1_host(ssl, host.c_str());
    }
  }
};

struct FtpSession::Impl {
  tcp::socket socket;
  std::unique_ptr<TlsState> tls_state;
  std::optional<TlsStream> tls;
  std::string buffer;  // control bytes read past the last reply line

  explicit Impl(tcp::socket connected) : socket(std::move(connected)) {}

  asio::awaitable<std::size_t> read_some(std::span<char> into, asio::error_code& error) {
    auto buffer_view = asio::buffer(into.data(), into.size());
    if (tls) co_return co_await tls->async_read_some(buffer_view, asio::redirect_error(asio::use_awaitable, error));
    co_return co_await socket.async_read_some(buffer_view, asio::redirect_error(asio::use_awaitable, error));
  }
  asio::awaitable<void> write_all(std::string_view bytes, asio::error_code& error) {
    auto buffer_view = asio::buffer(bytes.data(), bytes.size());
    if (tls) {
      co_await asio::async_write(*tls, buffer_view, asio::redirect_error(asio::use_awaitable, error));
    } else {
      co_await asio::async_write(socket, buffer_view, asio::redirect_error(asio::use_awaitable, error));
    }
  }
};

class DataConnection {
 public:
  explicit DataConnection(tcp::socket connected) : socket(std::move(connected)) {}
  tcp::socket socket;  // non-blocking
  std::optional<DataTls> tls;
  // What ended a read that still had bytes to give: the next read reports it.
  std::optional<asio::error_code> held_end;
};

void DataConnectionDelete::operator()(DataConnection* data) const { delete data; }

FtpSession::FtpSession(std::unique_ptr<Impl> impl, FtpTimings timings) : impl_(std::move(impl)), timings_(timings) {}

FtpSession::~FtpSession() {
  // The TLS layer goes before the socket it stands on.
  impl_->tls.reset();
  asio::error_code ignored;
  impl_->socket.close(ignored);
}

void FtpSession::fail(const FtpError& error) {
  break_off(error.what());
  throw error;
}

void FtpSession::break_off(std::string why) {
  if (broken_) return;
  broken_ = std::move(why);
  // Closed at once: the server sees the session end, and nothing it sends late, nor a reply cut halfway, can be
  // read as the answer to a later command.
  impl_->tls.reset();
  asio::error_code ignored;
  impl_->socket.shutdown(tcp::socket::shutdown_both, ignored);
  impl_->socket.close(ignored);
  impl_->buffer.clear();
  if (on_break_) on_break_();
}

void FtpSession::check_usable() const {
  if (broken_) throw FtpError(*broken_);
}

asio::awaitable<std::unique_ptr<FtpSession>> FtpSession::connect(std::string host, std::uint16_t port,
                                                                 asio::thread_pool& lookups, FtpTimings timings) {
  const auto started = std::chrono::steady_clock::now();
  std::optional<tcp::socket> socket;
  try {
    auto connecting = runtime::connect_tcp(std::move(host), port, lookups);
    socket = co_await runtime::with_deadline(std::move(connecting), timings.connect);
  } catch (const runtime::TcpConnectError& error) {
    throw connection_error(error.what());
  } catch (const asio::system_error& error) {
    throw connection_error(network_text(error.code()));
  }
  if (!socket) throw connection_error(fmt::format("no connection within {}", seconds_text(timings.connect)));
  std::unique_ptr<FtpSession> session(new FtpSession(std::make_unique<Impl>(std::move(*socket)), timings));
  // The greeting shares the connection's limit, and a time-out names that limit, not what was left of it.
  const auto left = timings.connect - (std::chrono::steady_clock::now() - started);
  auto greeting_task = runtime::with_deadline(session->read_reply_unbounded(),
                                              std::max(left, std::chrono::steady_clock::duration::zero()));
  std::optional<FtpReply> greeting = co_await std::move(greeting_task);
  if (!greeting) throw connection_error(fmt::format("no greeting within {}", seconds_text(timings.connect)));
  if (greeting->code != 220) throw unexpected_reply(*greeting);
  co_return session;
}

template <class T>
asio::awaitable<T> FtpSession::bounded(asio::awaitable<T> task, std::chrono::steady_clock::duration limit,
                                       std::string_view what, OnFailure on_failure) {
  std::optional<T> value;
  try {
    value = co_await runtime::with_deadline(std::move(task), limit);
  } catch (const FtpError& error) {
    if (on_failure == OnFailure::keeps) throw;
    fail(error);
  }
  if (!value) fail(connection_error(fmt::format("{} within {}", what, seconds_text(limit))));
  co_return std::move(*value);
}

asio::awaitable<std::string> FtpSession::read_line() {
  std::array<char, 4096> chunk{};
  for (;;) {
    const std::size_t end = impl_->buffer.find('\n');
    if (end != std::string::npos) {
      std::string line = impl_->buffer.substr(0, end);
      impl_->buffer.erase(0, end + 1);
      co_return line;
    }
    if (impl_->buffer.size() > kMaxReplyBytes) throw invalid_syntax();
    asio::error_code error;
    const std::size_t count = co_await impl_->read_some(chunk, error);
    if (error) {
      throw connection_error(impl_->tls && error.category() == asio::error::get_ssl_category()
                                 ? tls_text(error, nullptr)
                                 : network_text(error));
    }
    impl_->buffer.append(chunk.data(), count);
  }
}

asio::awaitable<FtpReply> FtpSession::read_reply_unbounded() {
  ReplyReader reader;
  for (;;) {
    std::string line = co_await read_line();
    if (reader.add_line(line) == ReplyReader::Step::done) co_return reader.take();
  }
}

asio::awaitable<FtpReply> FtpSession::read_reply_within(std::chrono::steady_clock::duration limit) {
  auto reading = read_reply_unbounded();
  co_return co_await bounded(std::move(reading), limit, "no reply");
}

asio::awaitable<FtpReply> FtpSession::read_reply() { return read_reply_within(timings_.reply); }

asio::awaitable<void> FtpSession::send_line(std::string_view word, std::optional<std::string_view> argument) {
  std::string line(word);
  if (argument) {
    line += ' ';
    line.append(*argument);
  }
  line += "\r\n";
  auto writing = [](Impl& impl, std::string bytes) -> asio::awaitable<int> {
    asio::error_code error;
    co_await impl.write_all(bytes, error);
    OPENSSL_cleanse(bytes.data(), bytes.size());  // the PASS line holds the password
    if (error) throw connection_error(network_text(error));
    co_return 0;
  };
  auto task = writing(*impl_, std::move(line));
  co_await bounded(std::move(task), timings_.reply, "could not send");
}

asio::awaitable<void> FtpSession::settle_owed() {
  if (!owed_) co_return;
  owed_ = false;
  // Whatever it says: an aborted transfer's 426 or 451 is as normal as a 226.
  co_await read_reply();
}

asio::awaitable<FtpReply> FtpSession::command(std::string_view word, std::optional<std::string_view> argument,
                                              Codes accepted) {
  check_usable();
  co_await settle_owed();
  co_await send_line(word, argument);
  FtpReply reply = co_await read_reply();
  if (!accepted.has(reply.code)) throw unexpected_reply(reply);
  co_return reply;
}

asio::awaitable<void> FtpSession::secure(const std::string& host) {
  co_await command("AUTH", std::string_view("TLS"), Codes{234});
  auto state = std::make_unique<TlsState>();
  state->host = host;
  state->ip_literal = is_ip_literal(host);
  state->configure();
  impl_->tls_state = std::move(state);
  impl_->tls.emplace(impl_->socket, impl_->tls_state->context);
  impl_->tls_state->prepare(impl_->tls->native_handle());
  auto shaking = [](TlsStream& stream) -> asio::awaitable<int> {
    asio::error_code error;
    co_await stream.async_handshake(asio::ssl::stream_base::client, asio::redirect_error(asio::use_awaitable, error));
    if (error) throw secure_error(tls_text(error, stream.native_handle()));
    co_return 0;
  };
  auto task = shaking(*impl_->tls);
  co_await bounded(std::move(task), timings_.handshake, "no TLS handshake");
  co_await command("PBSZ", std::string_view("0"), Codes{200});
  co_await command("PROT", std::string_view("P"), Codes{200});
}

std::uint16_t FtpSession::local_port() const {
  asio::error_code error;
  const tcp::endpoint local = impl_->socket.local_endpoint(error);
  return error ? 0 : local.port();
}

bool FtpSession::tls13() const {
  return impl_->tls && SSL_version(const_cast<TlsStream&>(*impl_->tls).native_handle()) == TLS1_3_VERSION;
}

asio::awaitable<DataHandle> FtpSession::open_data(std::string_view word,
                                                                      std::string_view argument) {
  // Good for this transfer only, whatever becomes of it.
  const std::optional<std::uint64_t> restart = std::exchange(restart_, std::nullopt);
  FtpReply passive = co_await command("PASV", std::nullopt, Codes{227});
  const std::uint16_t port = passive_port(passive);
  // Never the address the reply names: a server could aim us at hosts behind our firewall.
  asio::error_code peer_error;
  const tcp::endpoint peer = impl_->socket.remote_endpoint(peer_error);
  if (peer_error) fail(connection_error(network_text(peer_error)));
  auto connecting = [](tcp::endpoint endpoint) -> asio::awaitable<tcp::socket> {
    tcp::socket socket(co_await asio::this_coro::executor);
    asio::error_code error;
    co_await socket.async_connect(endpoint, asio::redirect_error(asio::use_awaitable, error));
    if (error) throw connection_error(network_text(error));
    asio::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    // The data steps take what is at hand before they wait.
    socket.non_blocking(true, error);
    if (error) throw connection_error(network_text(error));
    co_return socket;
  };
  auto connect_task = connecting(tcp::endpoint(peer.address(), port));
  std::optional<tcp::socket> socket;
  try {
    socket = co_await runtime::with_deadline(std::move(connect_task), timings_.data_open);
  } catch (const FtpError&) {
    throw;  // the control connection is fine; the server's listener simply goes unused
  }
  if (!socket) fail(connection_error(fmt::format("no data connection within {}", seconds_text(timings_.data_open))));
  DataHandle data(new DataConnection(std::move(*socket)));

  if (restart) {
    co_await send_line("REST", std::to_string(*restart));
    FtpReply restarting = co_await read_reply();
    if (restarting.code != 350) throw unexpected_reply(restarting);
  }
  co_await send_line(word, argument);
  FtpReply opening = co_await read_reply();
  if (opening.code != 150 && opening.code != 125) throw unexpected_reply(opening);

  if (impl_->tls_state) {
    data->tls.emplace(data->socket, impl_->tls_state->context.native_handle());
    SSL* ssl = data->tls->native_handle();
    impl_->tls_state->prepare(ssl);
    // Copied before the handshake: once offered, OpenSSL no longer offers the session itself.
    std::unique_ptr<SSL_SESSION, decltype(&SSL_SESSION_free)> pristine(nullptr, &SSL_SESSION_free);
    if (SSL_SESSION* offered = impl_->tls_state->next_offer(impl_->tls->native_handle()); offered != nullptr) {
      pristine.reset(SSL_SESSION_dup(offered));
      SSL_set_session(ssl, offered);
      SSL_SESSION_free(offered);
    }
    auto shaking = [](DataTls& tls) -> asio::awaitable<int> {
      asio::error_code error;
      co_await tls.handshake(error);
      if (error) throw secure_error(tls_text(error, tls.native_handle()));
      co_return 0;
    };
    auto task = shaking(*data->tls);
    std::optional<int> shaken;
    try {
      shaken = co_await runtime::with_deadline(std::move(task), timings_.handshake);
    } catch (const FtpError&) {
      owed_ = true;  // the server answers the failed transfer on the control connection
      throw;
    }
    if (!shaken) fail(connection_error(fmt::format("no TLS handshake within {}", seconds_text(timings_.handshake))));
    if (pristine && SSL_session_reused(ssl) == 1) impl_->tls_state->resumed_with(pristine.release());
  }
  co_return data;
}

namespace {

// Up to `into.size()` bytes: one wait, then whatever else is already here. 0 at the end of the data.
asio::awaitable<std::size_t> read_some_data(DataConnection& connection, std::span<char> into) {
  asio::error_code error;
  std::size_t count = 0;
  if (connection.held_end) {
    error = *connection.held_end;
  } else {
    if (connection.tls) {
      count = co_await connection.tls->read_some(into, error);
    } else {
      count = co_await receive_some(connection.socket, into, error);
    }
    if (error && count > 0) {
      connection.held_end = error;
      co_return count;
    }
  }
  // A close without TLS close_notify ends the data only if the closing reply then confirms it.
  if (error == asio::error::eof || error == asio::ssl::error::stream_truncated) co_return 0;
  if (error) throw connection_error(connection.tls ? tls_text(error, nullptr) : network_text(error));
  co_return count;
}

// Ends once `limit` has passed since `moved` was last set.
asio::awaitable<void> idle_beyond(const std::chrono::steady_clock::time_point& moved,
                                  std::chrono::steady_clock::duration limit) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  for (;;) {
    timer.expires_at(moved + limit);
    co_await timer.async_wait(asio::use_awaitable);
    if (std::chrono::steady_clock::now() - moved >= limit) co_return;
  }
}

}  // namespace

asio::awaitable<std::size_t> FtpSession::read_data(DataConnection& data, std::span<char> into) {
  auto task = read_some_data(data, into);
  co_return co_await bounded(std::move(task), timings_.data_idle, "no data", OnFailure::keeps);
}

asio::awaitable<std::size_t> FtpSession::fill_data(DataConnection& data, std::span<char> into) {
  // One race for the whole fill, against a limit that moves on with every read: racing each read on its own costs
  // more than the read of a TLS record.
  auto filling = [](DataConnection& connection, std::span<char> target,
                    std::chrono::steady_clock::time_point& moved) -> asio::awaitable<std::size_t> {
    std::size_t filled = 0;
    while (filled < target.size()) {
      const std::size_t count = co_await read_some_data(connection, target.subspan(filled));
      if (count == 0) break;
      filled += count;
      moved = std::chrono::steady_clock::now();
    }
    co_return filled;
  };
  check_usable();
  auto moved = std::chrono::steady_clock::now();
  auto task = filling(data, into, moved);
  auto idle = idle_beyond(moved, timings_.data_idle);
  auto outcome = co_await runtime::first_of(std::move(task), std::move(idle));
  if (outcome.index() == 1) fail(connection_error(fmt::format("no data within {}", seconds_text(timings_.data_idle))));
  co_return std::get<0>(outcome);
}

asio::awaitable<void> FtpSession::write_data(DataConnection& data, std::span<const char> bytes) {
  auto writing = [](DataConnection& connection, std::span<const char> source) -> asio::awaitable<int> {
    asio::error_code error;
    if (connection.tls) {
      co_await connection.tls->write(source, error);
    } else {
      co_await send_all(connection.socket, source, error);
    }
    if (error) throw connection_error(connection.tls ? tls_text(error, nullptr) : network_text(error));
    co_return 0;
  };
  auto task = writing(data, bytes);
  co_await bounded(std::move(task), timings_.data_idle, "no data moved", OnFailure::keeps);
}

asio::awaitable<void> FtpSession::end_data(DataHandle data) {
  if (data->tls) {
    // close_notify both ways, so the server knows the data ended here and not by accident.
    auto closing = [](DataTls& tls) -> asio::awaitable<int> {
      asio::error_code ignored;
      co_await tls.shutdown(ignored);
      co_return 0;
    };
    auto task = closing(*data->tls);
    co_await runtime::with_deadline(std::move(task), timings_.data_idle);
  }
  asio::error_code ignored;
  data->socket.shutdown(tcp::socket::shutdown_both, ignored);
  data->tls.reset();
  data->socket.close(ignored);
  data.reset();
  FtpReply closing = co_await read_reply();
  if (closing.code != 226 && closing.code != 250) throw unexpected_reply(closing);
}

namespace {

// How long a stopped transfer's data is read on after ABOR, for the server to close it first.
constexpr auto kAbortDrainLimit = std::chrono::seconds(2);

// A TLS data connection dropped without the shutdown exchange: OpenSSL would take its sessions, the tickets we
// keep among them, for broken and never resume them, and servers that require reuse would refuse the next data
// connection ("522 SSL connection failed: session reuse required").
void drop_quietly(std::optional<DataTls>& tls) {
  if (tls) SSL_set_shutdown(tls->native_handle(), SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN);
  tls.reset();
}

}  // namespace

asio::awaitable<FtpReply> FtpSession::stop_data(DataHandle data) {
  // ABOR before the data connection goes: a server that sees only the data's TLS cut (ProFTPD) ends the whole
  // session. No TLS shutdown: waiting for the server's close_notify would mean reading the rest of the data.
  std::optional<FtpError> unsent;
  try {
    co_await send_line("ABOR", std::nullopt);
  } catch (const FtpError& error) {
    unsent = error;
  }
  if (!unsent) {
    // Read on for a moment: ProFTPD closes the data at ABOR, but one whose write fails before it has read ABOR
    // ends the whole session. vsftpd reads ABOR only once the data is over: for it, the moment's limit ends this.
    auto draining = [](FtpSession& session, DataConnection& connection) -> asio::awaitable<int> {
      std::array<char, 65536> discard{};
      while (co_await session.read_data(connection, discard) > 0) {
      }
      co_return 0;
    };
    auto task = draining(*this, *data);
    try {
      co_await runtime::with_deadline(std::move(task), kAbortDrainLimit);
    } catch (const FtpError&) {
      // A broken data connection ends the wait as well.
    }
  }
  asio::error_code ignored;
  data->socket.shutdown(tcp::socket::shutdown_both, ignored);
  drop_quietly(data->tls);
  data->socket.close(ignored);
  data.reset();
  if (unsent) throw *unsent;
  // Two replies, whatever they say: the transfer's (226, or 426 for the cut) and ABOR's own (226, or 225 when the
  // transfer had already ended), ProFTPD's in the other order. The transfer's is the answer.
  FtpReply first = co_await read_reply();
  FtpReply second = co_await read_reply();
  const bool abort_first = first.code == 226 && !Codes{225, 226}.has(second.code);
  co_return abort_first ? second : first;
}

asio::awaitable<void> FtpSession::restart_at(std::uint64_t offset) {
  check_usable();
  co_await settle_owed();
  restart_ = offset;
}

void FtpSession::abandon_data(DataHandle data) {
  drop_quietly(data->tls);
  asio::error_code ignored;
  data->socket.close(ignored);
  owed_ = true;
}

asio::awaitable<void> FtpSession::list(std::string_view path, const std::function<void(std::string_view piece)>& take) {
  auto data = co_await open_data("LIST", path);
  std::array<char, 65536> chunk{};
  std::exception_ptr refused;
  try {
    for (;;) {
      const std::size_t count = co_await read_data(*data, chunk);
      if (count == 0) break;
      try {
        take(std::string_view(chunk.data(), count));
      } catch (...) {
        refused = std::current_exception();
        break;
      }
    }
  } catch (const FtpError&) {
    abandon_data(std::move(data));
    throw;
  }
  if (!refused) {
    co_await end_data(std::move(data));
    co_return;
  }
  try {
    // Whatever the server calls the cut transfer: what ended the listing is the answer.
    co_await stop_data(std::move(data));
  } catch (const FtpError&) {
    // The session is broken and says so to the next command.
  }
  std::rethrow_exception(refused);
}

asio::awaitable<void> FtpSession::quit(std::chrono::steady_clock::duration limit) {
  if (broken_) co_return;
  auto saying_goodbye = [](FtpSession& session) -> asio::awaitable<int> {
    try {
      co_await session.command("QUIT", std::nullopt, Codes{221});
    } catch (const std::exception&) {
    }
    co_return 0;
  };
  auto task = saying_goodbye(*this);
  co_await runtime::with_deadline(std::move(task), limit);
}

asio::awaitable<bool> FtpSession::offers(std::string_view name) {
  if (!features_) {
    try {
      features_ = co_await command("FEAT", std::nullopt, Codes{211});
    } catch (const FtpError&) {
      if (broken()) throw;
      features_ = FtpReply{};
    }
  }
  co_return offers_feature(*features_, name);
}

asio::awaitable<bool> FtpSession::noop(std::chrono::steady_clock::duration limit) {
  if (broken_) co_return false;
  auto asking = [](FtpSession& session) -> asio::awaitable<bool> {
    try {
      co_await session.command("NOOP", std::nullopt, Codes{200});
      co_return true;
    } catch (const std::exception&) {
      co_return false;
    }
  };
  auto task = asking(*this);
  std::optional<bool> alive = co_await runtime::with_deadline(std::move(task), limit);
  if (alive && *alive) co_return true;
  break_off("Connection error: no answer to NOOP");
  co_return false;
}

}  // namespace velmar::ftp
