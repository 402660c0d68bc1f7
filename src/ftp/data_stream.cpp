/*
 * Moves the bytes of an FTP data connection, in clear through receive_some and send_all or
 * encrypted through DataTls. OpenSSL reads the socket directly through a custom BIO, while what it
 * writes gathers in output_. Each TLS operation repeats the same round: clear OpenSSL's error
 * queue, make the call, let classify turn the result into a Step, send output_, and wait for input
 * if more is wanted. The socket must already be non-blocking, since the immediate reads and writes
 * would otherwise hold the thread.
 */
#include "ftp/data_stream.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <asio/redirect_error.hpp>
#include <asio/ssl/error.hpp>
#include <asio/system_error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

namespace velmar::ftp {

namespace {

using asio::ip::tcp;

// How much of the socket one read of OpenSSL takes at most: many records per system call.
constexpr std::size_t kReadAhead = 256 * 1024;

bool would_block(const asio::error_code& error) {
  return error == asio::error::would_block || error == asio::error::try_again;
}

// Whatever more the socket holds right now, after `count` bytes already read into `into`.
std::size_t receive_at_hand(tcp::socket& socket, std::span<char> into, std::size_t count, asio::error_code& error) {
  while (count < into.size()) {
    asio::error_code more_error;
    const std::size_t more = socket.read_some(asio::buffer(into.data() + count, into.size() - count), more_error);
    if (more_error) {
      // An empty socket is the normal way out. A real error is reported along with a count that
      // still holds, so a caller must use those bytes first: 100 bytes followed by the end of the
      // stream give 100 and eof.
      if (!would_block(more_error)) error = more_error;
      break;
    }
    count += more;
  }
  return count;
}

long bio_control(BIO* /*bio*/, int command, long /*number*/, void* /*pointer*/) {
  // Nothing is buffered here: a flush has nothing to do. The end of the data is no BIO_eof either, so that OpenSSL
  // does not take a close without close_notify for an attack and spoil the session; `at_eof_` tells it instead.
  return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int bio_create(BIO* bio) {
  // OpenSSL refuses to read or write through a BIO that is not marked as initialised.
  BIO_set_init(bio, 1);
  return 1;
}

}  // namespace

// Tries an immediate read and suspends only when nothing has arrived, then gathers whatever else
// is at hand, so a burst of data costs at most one wait.
asio::awaitable<std::size_t> receive_some(tcp::socket& socket, std::span<char> into, asio::error_code& error) {
  const auto whole = asio::buffer(into.data(), into.size());
  std::size_t count = socket.read_some(whole, error);
  if (would_block(error)) {
    error = {};
    count = co_await socket.async_read_some(whole, asio::redirect_error(asio::use_awaitable, error));
  }
  if (error) co_return count;
  co_return receive_at_hand(socket, into, count, error);
}

asio::awaitable<void> send_all(tcp::socket& socket, std::span<const char> bytes, asio::error_code& error) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const auto rest = asio::buffer(bytes.data() + sent, bytes.size() - sent);
    const std::size_t wrote = socket.write_some(rest, error);
    if (!error) {
      sent += wrote;
      continue;
    }
    if (!would_block(error)) co_return;
    error = {};
    // async_write carries on until the rest is gone, so nothing is left to loop for: if 60 of 100
    // bytes went at once, it sends the other 40.
    co_await asio::async_write(socket, rest, asio::redirect_error(asio::use_awaitable, error));
    co_return;
  }
}

DataTls::DataTls(tcp::socket& socket, SSL_CTX* context) : socket_(socket), ssl_(SSL_new(context)) {
  // One method table, made on first use, serves every DataTls for the life of the process.
  static BIO_METHOD* const method = [] {
    BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "velmar data socket");
    BIO_meth_set_read(made, &DataTls::bio_read);
    BIO_meth_set_write(made, &DataTls::bio_write);
    BIO_meth_set_ctrl(made, &bio_control);
    BIO_meth_set_create(made, &bio_create);
    return made;
  }();
  BIO* bio = ssl_ != nullptr && method != nullptr ? BIO_new(method) : nullptr;
  if (bio == nullptr) {
    // The destructor does not run when a constructor throws, so the session is freed here;
    // SSL_free accepts null.
    SSL_free(ssl_);
    throw asio::system_error(asio::error_code(static_cast<int>(ERR_get_error()), asio::error::get_ssl_category()),
                             "data connection TLS");
  }
  // The BIO keeps a plain pointer to this object, which must therefore stay at the same address
  // while the session lives.
  BIO_set_data(bio, this);
  // The session takes ownership of the BIO, one reference covering both directions, so SSL_free
  // releases it as well.
  SSL_set_bio(ssl_, bio, bio);
  SSL_set_connect_state(ssl_);
  SSL_set_read_ahead(ssl_, 1);
  SSL_set_default_read_buffer_len(ssl_, kReadAhead);
}

DataTls::~DataTls() { SSL_free(ssl_); }

// Tells OpenSSL apart three outcomes: the retry flag with -1 when the socket is empty, 0 at the
// end of the stream, and -1 for a failure. The asio error cannot pass through OpenSSL, so it is
// left in socket_error_ for classify.
int DataTls::bio_read(BIO* bio, char* into, int length) {
  auto* self = static_cast<DataTls*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  if (length <= 0) return 0;
  asio::error_code error;
  const std::size_t got = self->socket_.read_some(asio::buffer(into, static_cast<std::size_t>(length)), error);
  if (!error) return static_cast<int>(got);
  if (would_block(error)) {
    BIO_set_retry_read(bio);
  } else if (error == asio::error::eof) {
    self->at_eof_ = true;
    return 0;
  } else {
    self->socket_error_ = error;
  }
  return -1;
}

int DataTls::bio_write(BIO* bio, const char* bytes, int length) {
  auto* self = static_cast<DataTls*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  if (length <= 0) return 0;
  // Accepts everything at once, so OpenSSL is not told to wait for room; the bytes leave only when
  // send_output runs.
  self->output_.insert(self->output_.end(), bytes, bytes + length);
  return length;
}

DataTls::Step DataTls::classify(int result, asio::error_code& error) {
  // Asked before the queue is popped, because SSL_get_error looks at the queue itself to tell a
  // protocol failure from a system one.
  const int ssl_error = SSL_get_error(ssl_, result);
  const unsigned long queued = ERR_get_error();
  switch (ssl_error) {
    case SSL_ERROR_NONE:
      return Step::done;
    case SSL_ERROR_WANT_READ:
      return Step::wants_input;
    case SSL_ERROR_ZERO_RETURN:
      error = asio::error::eof;
      return Step::failed;
    default:
      break;
  }
  // The most direct cause wins: a socket error first, then the end of the stream, and only then
  // OpenSSL's own report. An end without the server's close_notify becomes stream_truncated, so a
  // cut transfer is not taken for a complete one.
  if (socket_error_) {
    error = socket_error_;
  } else if (at_eof_) {
    const bool notified = (SSL_get_shutdown(ssl_) & SSL_RECEIVED_SHUTDOWN) != 0;
    error = notified ? asio::error_code(asio::error::eof) : asio::error_code(asio::ssl::error::stream_truncated);
  } else if (queued != 0) {
    error = asio::error_code(static_cast<int>(queued), asio::error::get_ssl_category());
  } else if (ssl_error == SSL_ERROR_SYSCALL) {
    error = asio::ssl::error::unspecified_system_error;
  } else {
    error = asio::ssl::error::unexpected_result;
  }
  return Step::failed;
}

asio::awaitable<void> DataTls::send_output(asio::error_code& error) {
  if (output_.empty()) co_return;
  asio::error_code unsent;
  co_await send_all(socket_, output_, unsent);
  // Emptied even after a failed send: part of it may have gone out, and sending it again would
  // corrupt the record stream.
  output_.clear();
  // The first failure is the one told.
  if (!error) error = unsent;
}

asio::awaitable<void> DataTls::wait_for_input(asio::error_code& error) {
  // Waits for readiness without taking bytes; OpenSSL fetches them itself through bio_read on the
  // next try.
  co_await socket_.async_wait(tcp::socket::wait_read, asio::redirect_error(asio::use_awaitable, error));
}

asio::awaitable<void> DataTls::handshake(asio::error_code& error) {
  for (;;) {
    // A stale entry left by an earlier call on this thread would make SSL_get_error misjudge the
    // result.
    ERR_clear_error();
    const Step step = classify(SSL_do_handshake(ssl_), error);
    // An alert goes out before the failure is told.
    co_await send_output(error);
    if (error || step != Step::wants_input) co_return;
    // Reached only after send_output: if our handshake message were still in output_, both sides
    // would wait for each other.
    co_await wait_for_input(error);
    if (error) co_return;
  }
}

asio::awaitable<std::size_t> DataTls::read_some(std::span<char> into, asio::error_code& error) {
  std::size_t count = 0;
  for (;;) {
    Step step = Step::done;
    // Drains record after record until the buffer is full or OpenSSL has no more to give.
    while (count < into.size()) {
      std::size_t got = 0;
      ERR_clear_error();
      const int result = SSL_read_ex(ssl_, into.data() + count, into.size() - count, &got);
      if (result == 1) {
        count += got;
        continue;
      }
      step = classify(result, error);
      break;
    }
    // A read may owe the server an answer (a key update) or an alert.
    co_await send_output(error);
    // Waits only when nothing was read; bytes in hand are returned at once. On an error the count
    // still holds, and an empty buffer returns 0 without waiting.
    if (error || step != Step::wants_input || count > 0) co_return count;
    co_await wait_for_input(error);
    if (error) co_return count;
  }
}

asio::awaitable<void> DataTls::write(std::span<const char> bytes, asio::error_code& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t written = 0;
    ERR_clear_error();
    const int result = SSL_write_ex(ssl_, bytes.data() + done, bytes.size() - done, &written);
    // The records land in `output_` whole: only a renegotiation can make a write wait, for input.
    const Step step = result == 1 ? Step::done : classify(result, error);
    // written stays 0 when the call must wait, so the next round offers the same bytes again, as
    // OpenSSL requires of a repeated write.
    done += written;
    co_await send_output(error);
    if (error || step == Step::failed) co_return;
    if (step == Step::wants_input) {
      co_await wait_for_input(error);
      if (error) co_return;
    }
  }
}

asio::awaitable<void> DataTls::shutdown(asio::error_code& error) {
  for (;;) {
    ERR_clear_error();
    int result = SSL_shutdown(ssl_);
    // 0: ours sent, the server's not read yet.
    if (result == 0) result = SSL_shutdown(ssl_);
    const Step step = classify(result, error);
    // Our close_notify is still in output_ at this point and has to leave before the wait for the
    // server's.
    co_await send_output(error);
    if (error || step != Step::wants_input) co_return;
    co_await wait_for_input(error);
    if (error) co_return;
  }
}

}  // namespace velmar::ftp
