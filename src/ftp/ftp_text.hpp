#pragma once
// Text files on an FTP or FTPS server for the editors and previews, and what
// is known of one remote path. Each runs under the connection's control lock.
#include "ftp/ftp_pool.hpp"
#include "runtime/json_read.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmar::ftp {

// No read answers more than this, whatever it asks for.
inline constexpr std::uint64_t kTextReadLimit = 4u << 20;
// What is still coming after a capped read is read and dropped this long at most before we close.
inline constexpr std::chrono::seconds kTextDrainLimit{1};

// The first `max_bytes` (at most kTextReadLimit) of the file, as text (bytes that are not UTF-8 travel as raw-byte
// characters).
asio::awaitable<Json> ftp_read_text(FtpPool& pool, std::string connection_id, std::string path,
                                    std::uint64_t max_bytes);
// A save is written to "<path>.velmarsave" beside the file, then renamed over it.
inline constexpr std::string_view kSaveSuffix = ".velmarsave";

// The file replaced by the bytes of `content`: written beside it, then renamed over it (the target deleted first
// only where the server's rename will not replace), then given back the mode its folder's listing showed. A failed
// save leaves the old file as it was and deletes its temporary file, except when the old file was already gone: then
// the new text stays in the temporary file. Answers null, or the "mode_not_kept" notice (text/save_notice.hpp) when
// the server would not give the mode back.
asio::awaitable<Json> ftp_write_text(FtpPool& pool, std::string connection_id, std::string path, std::string content);
// {exists, isDir, size, mtime}: SIZE, MDTM, and CWD into the path (and back) when SIZE gave nothing. Only the
// argument guard and the lookup fail it; a server that answers nothing makes the answer say less.
asio::awaitable<Json> ftp_stat(FtpPool& pool, std::string connection_id, std::string path);

}  // namespace velmar::ftp
