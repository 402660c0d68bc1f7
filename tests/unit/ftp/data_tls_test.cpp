// The TLS of a data connection against an OpenSSL server on loopback: the bytes both ways, whole at every size,
// and the two ends of the data Asio's stream told apart (the server's close_notify, or a close without it).
#include "ftp/data_stream.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <asio/co_spawn.hpp>
#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ssl/error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/use_future.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace velmar::ftp {
namespace {

using asio::ip::tcp;

// Test data that shows lost, repeated or shifted bytes. The values start 0, 138, 25 and repeat
// every 251 bytes; as 251 is prime, a chunk of a power of two in size never covers whole periods,
// so a misplaced chunk does not match.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) % 251);
  return bytes;
}

// A server context with a throw-away self-signed certificate.
std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> server_context() {
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_server_method()), &SSL_CTX_free);
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  // Issuer and subject are the same name, which together with signing by its own key makes the
  // certificate self-signed. The signature comes last because it covers the fields set before it.
  X509_set_issuer_name(certificate, name);
  X509_sign(certificate, key, EVP_sha256());
  SSL_CTX_use_certificate(context.get(), certificate);
  SSL_CTX_use_PrivateKey(context.get(), key);
  // The context holds its own references to the certificate and the key, so the local ones are
  // released here.
  X509_free(certificate);
  EVP_PKEY_free(key);
  return context;
}

// How the server ends the data: with the TLS end marker, or by closing the socket without it,
// which a reader must be able to tell from a complete transfer.
enum class Ending { close_notify, bare_close };

// Both ends of one test connection. `serve` runs the server on its own thread and `run` drives the
// client; the caller must join the server thread before reading `received` or `notified`, which
// have no lock, and before the Peer goes away, since the thread uses its members.
struct Peer {
  asio::io_context io;
  // Port 0 lets the system choose a free port. The acceptor listens from its construction on, so
  // the client may connect before the server thread reaches `accept`.
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> server = server_context();
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> client{SSL_CTX_new(TLS_client_method()), &SSL_CTX_free};
  std::string received;  // what the server read, up to the client's close_notify
  bool notified = false;

  // Serves one connection on a thread of its own: `sent` then the end told, or with no `ending` the client's bytes
  // read up to its close_notify, which is answered.
  std::thread serve(std::string sent, std::optional<Ending> ending) {
    return std::thread([this, sent = std::move(sent), ending] {
      tcp::socket socket = acceptor.accept();
      SSL* ssl = SSL_new(server.get());
      SSL_set_fd(ssl, socket.native_handle());
      if (SSL_accept(ssl) == 1) {
        for (std::size_t done = 0; done < sent.size();) {
          std::size_t written = 0;
          if (SSL_write_ex(ssl, sent.data() + done, sent.size() - done, &written) != 1) break;
          done += written;
        }
        if (!ending) {
          std::vector<char> chunk(65536);
          std::size_t got = 0;
          while (SSL_read_ex(ssl, chunk.data(), chunk.size(), &got) == 1) received.append(chunk.data(), got);
          // The read loop stops on a broken connection as well as on a proper end; this flag tells
          // the two apart.
          notified = (SSL_get_shutdown(ssl) & SSL_RECEIVED_SHUTDOWN) != 0;
        }
        // An empty `ending` differs from `bare_close` too, so the reading server also answers with
        // its own close_notify.
        if (ending != Ending::bare_close) SSL_shutdown(ssl);
      }
      // `SSL_set_fd` does not hand over the descriptor: freeing the SSL object leaves it open, and
      // the socket closes it.
      SSL_free(ssl);
      socket.close();
    });
  }

  // Runs `work` against a connected, handshaken client on two threads.
  template <class T, class Work>
  T run(Work work) {
    asio::io_context client_io;
    // This lambda and `work` are locals of `run`, which returns only after both threads are done.
    // That matters because a coroutine lambda reads its captures from the closure object, which
    // must outlive the coroutine.
    auto connected = [&]() -> asio::awaitable<T> {
      tcp::socket socket(client_io);
      co_await socket.async_connect(acceptor.local_endpoint(), asio::use_awaitable);
      socket.non_blocking(true);
      DataTls tls(socket, client.get());
      asio::error_code error;
      co_await tls.handshake(error);
      EXPECT_FALSE(error) << error.message();
      co_return co_await work(tls);
    };
    // Spawned before either thread calls `run`, which would return at once on a context without
    // work.
    auto future = asio::co_spawn(client_io, connected(), asio::use_future);
    // With two threads on one context the coroutine may resume on a different thread after each
    // suspension, so the stream is exercised without being tied to one.
    std::thread second([&client_io] { client_io.run(); });
    client_io.run();
    second.join();
    // Both threads have finished by now, so this does not wait; it gives the result or rethrows
    // what the coroutine threw.
    return future.get();
  }
};

struct ReadOutcome {
  std::string bytes;
  asio::error_code end;
};

TEST(DataTls, ReadsEveryByteAndTellsHowTheDataEnded) {
  struct Case {
    std::size_t size;
    Ending ending;
    asio::error_code expected;
  };
  // 16385 is one byte more than a TLS record can carry, so the data needs at least two records. 3
  // MiB and 7 bytes do not fit in the 1 MiB read buffer and need several reads.
  const std::vector<Case> cases = {
      {0, Ending::close_notify, asio::error::eof},
      {1, Ending::close_notify, asio::error::eof},
      {16385, Ending::bare_close, asio::ssl::error::stream_truncated},
      {3 * 1024 * 1024 + 7, Ending::close_notify, asio::error::eof},
      {3 * 1024 * 1024 + 7, Ending::bare_close, asio::ssl::error::stream_truncated},
  };
  for (const Case& c : cases) {
    Peer peer;
    const std::string sent = pattern(c.size);
    std::thread server = peer.serve(sent, c.ending);
    ReadOutcome outcome = peer.run<ReadOutcome>([](DataTls& tls) -> asio::awaitable<ReadOutcome> {
      ReadOutcome read;
      std::vector<char> chunk(1024 * 1024);
      for (;;) {
        const std::size_t count = co_await tls.read_some(chunk, read.end);
        // Appended before the end is checked, so bytes delivered together with the end would still
        // be counted.
        read.bytes.append(chunk.data(), count);
        if (read.end) break;
        // A read that neither ends nor brings a byte would make this loop spin.
        EXPECT_GT(count, 0U);
      }
      co_return read;
    });
    server.join();
    // Compared inside `EXPECT_TRUE` so that a failure prints the sizes and not megabytes of data.
    EXPECT_TRUE(outcome.bytes == sent) << c.size << ": " << outcome.bytes.size() << " bytes";
    EXPECT_EQ(outcome.end, c.expected) << c.size << ": " << outcome.end.message();
  }
}

TEST(DataTls, WritesWholeChunksAndEndsWithTheCloseNotifyExchange) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{1024 * 1024}, std::size_t{5 * 1024 * 1024 + 3}}) {
    Peer peer;
    std::thread server = peer.serve({}, std::nullopt);
    const std::string sent = pattern(size);
    const asio::error_code ended =
        peer.run<asio::error_code>([&sent](DataTls& tls) -> asio::awaitable<asio::error_code> {
          asio::error_code error;
          // Writes of at most 1 MiB: the largest case, 5 MiB and 3 bytes, takes five full chunks
          // and one of 3 bytes. The loop stops at the first error, which then becomes the result.
          for (std::size_t done = 0; done < sent.size() && !error; done += 1024 * 1024) {
            const std::size_t length = std::min<std::size_t>(1024 * 1024, sent.size() - done);
            co_await tls.write(std::span<const char>(sent.data() + done, length), error);
          }
          if (!error) co_await tls.shutdown(error);
          co_return error;
        });
    // The join makes the server's `received` and `notified` final and visible to this thread.
    server.join();
    EXPECT_FALSE(ended) << size << ": " << ended.message();
    EXPECT_TRUE(peer.received == sent) << size << ": " << peer.received.size() << " bytes";
    EXPECT_TRUE(peer.notified) << size;
  }
}

}  // namespace
}  // namespace velmar::ftp
