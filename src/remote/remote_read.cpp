// Reading the beginning of a remote file, as lossless text or as base64.
#include "remote/remote_file_commands.hpp"
#include "runtime/coded_error.hpp"
#include "ssh/regular_file_read.hpp"
#include "ssh/sftp/sftp_file.hpp"
#include "ssh/sftp/sftp_packet.hpp"
#include "text/text_codec.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>

namespace velmar::remote {
namespace {

// At most `limit` bytes from the start of the file; a longer file is cut
// without notice. The handle is closed in the background.
asio::awaitable<std::vector<std::uint8_t>> read_head(ssh::ConnectionPool& pool, const std::string& connection_id,
                                                     const std::string& path, std::uint64_t limit) {
  auto connection = co_await ssh::get_connection(pool, connection_id);
  ssh::sftp::SftpFile file;
  try {
    file = co_await ssh::open_regular_for_reading(connection->sftp_shared(), path);
  } catch (const ssh::sftp::SftpError& error) {
    throw CommandError(fmt::format("Ouverture de {} impossible : {}", path, error.description()));
  }
  try {
    // Both callers cap `limit` at 8 MiB or less, so the cast loses nothing. The await stays inside
    // the try block, so a read that fails partway is reported with the path too.
    co_return co_await file.session().read_range(file.handle(), 0, static_cast<std::size_t>(limit));
  } catch (const ssh::sftp::SftpError& error) {
    throw CommandError(runtime::coded_error("read_dir", fmt::format("{} : {}", path, error.description())));
  }
}

std::string standard_base64(const std::vector<std::uint8_t>& bytes) {
  // Each group of three bytes, a partial last one included, becomes four characters: 5 bytes give
  // (5 + 2) / 3 = 2 groups, so 8 characters.
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  if (!bytes.empty()) {
    // EVP_EncodeBlock also writes a NUL after the text, which lands on the string's own terminator
    // and is not counted in `written`. The length is an `int`, which the 8 MiB cap keeps well
    // within range.
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(written));
  }
  return text;
}

}  // namespace

asio::awaitable<Json> sftp_read_text(ssh::ConnectionPool& pool, std::string connection_id, std::string path,
                                     std::uint64_t max_bytes) {
  // The caller may ask for less than the cap but not more: a request for 10 MiB reads at most 4
  // MiB.
  auto bytes = co_await read_head(pool, connection_id, path, std::min(max_bytes, kReadTextLimit));
  co_return Json(text::decode_text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

asio::awaitable<Json> sftp_read_base64(ssh::ConnectionPool& pool, std::string connection_id, std::string path,
                                       std::uint64_t max_bytes) {
  // The cap counts raw bytes, not the answer's length: a full 8388608 bytes become 11184812
  // characters of base64.
  auto bytes = co_await read_head(pool, connection_id, path, std::min(max_bytes, kReadBase64Limit));
  co_return Json(standard_base64(bytes));
}

}  // namespace velmar::remote
