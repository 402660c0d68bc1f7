#pragma once
// Text files on an FTP or FTPS server for the editors and previews, and what
// is known of one remote path. Each runs under the connection's control lock.
#include "ftp/ftp_pool.hpp"
#include "runtime/json_read.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <string>

namespace velmar::ftp {

// No read answers more than this, whatever it asks for.
inline constexpr std::uint64_t kTextReadLimit = 4u << 20;
// What is still coming after a capped read is read and dropped this long at most before we close.
inline constexpr std::chrono::seconds kTextDrainLimit{1};

// The first `max_bytes` (at most kTextReadLimit) of the file, as text (bytes that are not UTF-8 travel as raw-byte
// characters).
asio::awaitable<Json> ftp_read_text(FtpPool& pool, std::string connection_id, std::string path,
                                    std::uint64_t max_bytes);
// The file replaced in place by the bytes of `content`.
asio::awaitable<Json> ftp_write_text(FtpPool& pool, std::string connection_id, std::string path, std::string content);
// {exists, isDir, size, mtime}: SIZE, MDTM, and CWD into the path (and back) when SIZE gave nothing. Only the
// argument guard and the lookup fail it; a server that answers nothing makes the answer say less.
asio::awaitable<Json> ftp_stat(FtpPool& pool, std::string connection_id, std::string path);

}  // namespace velmar::ftp
