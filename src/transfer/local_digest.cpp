/*
 * Hashes a local file with SHA-256 in chunks, so memory use does not grow with the file.
 * local_sha256 checks the path, runs hash_local_file on the blocking pool and awaits its result.
 * Failures come out as CommandError with a text for the user.
 */
#include "transfer/local_digest.hpp"

#include "runtime/command_error.hpp"
#include "runtime/blocking_job.hpp"
#include "transfer/local_file.hpp"
#include "transfer/transfer_chunk.hpp"
#include "transfer/transfer_paths.hpp"

#include <fcntl.h>
#include <openssl/evp.h>

#include <fmt/format.h>

#include <memory>
#include <vector>

namespace velmar::transfer {

namespace {

[[noreturn]] void fail_read(const std::string& path, int error_number) {
  throw CommandError(fmt::format("Lecture de {} impossible : {}", path, os_error_text(error_number)));
}

// Frees the OpenSSL context on every way out, including a read that throws halfway.
struct DigestContext {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

}  // namespace

std::string hash_local_file(const std::string& path) {
  LocalFile file;
  try {
    // The length that comes with the file is not used; the loop below reads until a read returns
    // nothing.
    file = open_regular_source(path).first;
  } catch (const LocalFileError& error) {
    fail_read(path, error.error_number);
  } catch (const NotRegularFile&) {
    throw CommandError(fmt::format("Lecture de {} impossible : ce n'est pas un fichier ordinaire.", path));
  }
  DigestContext digest;
  if (!digest.context || EVP_DigestInit_ex(digest.context.get(), EVP_sha256(), nullptr) != 1) {
    throw CommandError("Hachage interrompu : SHA-256 indisponible");
  }
  std::vector<std::uint8_t> buffer(kChunkSize);
  std::uint64_t position = 0;
  for (;;) {
    std::size_t length = 0;
    try {
      // read_at fills the buffer unless the file ends, so a short chunk is normally the last and
      // the next read gives 0. An empty file gives the digest of no bytes.
      length = file.read_at(buffer.data(), buffer.size(), position);
    } catch (const LocalFileError& error) {
      fail_read(path, error.error_number);
    }
    if (length == 0) break;
    EVP_DigestUpdate(digest.context.get(), buffer.data(), length);
    position += length;
  }
  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned int value_length = 0;
  EVP_DigestFinal_ex(digest.context.get(), value, &value_length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * value_length);
  for (unsigned int i = 0; i < value_length; ++i) {
    // High half first: 0xAF gives 'a' and then 'f', two digits for each byte, 64 in all for
    // SHA-256.
    text += kHex[value[i] >> 4];
    text += kHex[value[i] & 0xF];
  }
  return text;
}

asio::awaitable<std::string> local_sha256(asio::thread_pool& blocking, std::string path) {
  // Refused before anything is queued on the pool or opened.
  if (has_parent_component(path)) throw CommandError("Chemin local refusé.");
  // The job owns its path, so it does not depend on this coroutine's copy while it runs on another
  // thread.
  auto job = [path = std::move(path)] { return hash_local_file(path); };
  try {
    auto hashing = runtime::run_blocking(blocking, std::move(job));
    co_return co_await std::move(hashing);
  } catch (const CommandError&) {
    // These already carry their final text; the handler below would put "Hachage interrompu" in
    // front of it.
    throw;
  } catch (const std::exception& error) {
    throw CommandError(fmt::format("Hachage interrompu : {}", error.what()));
  }
}

}  // namespace velmar::transfer
