#pragma once
// The commands of the FTP and FTPS file manager, each over one pooled
// connection: connect, disconnect, landing folder, listing, folder creation,
// rename, removal of one entry and of a whole tree. Arguments are guarded
// before the pool is looked up; the exchange runs under the connection's
// control lock; parsing and sorting after it is released.
#include "ftp/ftp_pool.hpp"
#include "ftp/listing_parser.hpp"
#include "runtime/json_read.hpp"
#include "runtime/secret_text.hpp"

#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::ftp {

// Refuses CR or LF (a second command could follow) and NUL (a server may cut the line there); throws CommandError
// with a sentence that begins with `label`.
void check_ftp_argument(std::string_view label, std::string_view value);

// "VELMAR_ERR:" code U+001F detail: the failures whose code the page reads.
std::string marked_error(std::string_view code, std::string_view detail);

struct FtpConnectParams {
  std::string host;
  std::uint16_t port = 21;
  std::string user;
  std::optional<runtime::SecretText> password;
  bool secure = false;
  std::optional<std::string> profile_id;
};

// The stored secret of a saved profile, looked up once the connection is up; nothing when none may be used.
using FtpProfileSecret =
    std::function<asio::awaitable<std::optional<runtime::SecretText>>(const FtpConnectParams& params)>;

// Answers the new connection id, "ftp://user@host:port#N" (ftps with `secure`).
asio::awaitable<Json> ftp_connect(FtpPool& pool, asio::thread_pool& lookups, FtpConnectParams params,
                                  FtpProfileSecret profile_secret);
asio::awaitable<Json> ftp_disconnect(FtpPool& pool, std::string connection_id);
asio::awaitable<Json> ftp_home_dir(FtpPool& pool, std::string connection_id);
asio::awaitable<Json> ftp_list_dir(FtpPool& pool, std::string connection_id, std::string path);
asio::awaitable<Json> ftp_mkdir(FtpPool& pool, std::string connection_id, std::string path);
asio::awaitable<Json> ftp_rename(FtpPool& pool, std::string connection_id, std::string from, std::string to);
asio::awaitable<Json> ftp_remove(FtpPool& pool, std::string connection_id, std::string path, bool is_dir);
asio::awaitable<Json> ftp_remove_all(FtpPool& pool, std::string connection_id, std::string path);

// The walk of a recursive removal: every folder listed (parents before their children) and every other entry,
// in the order found. Nothing is removed by it.
inline constexpr std::uint64_t kRemoveAllLimit = 100'000;
struct RemovalPlan {
  std::vector<std::string> folders;
  std::vector<std::string> files;
  std::uint64_t count() const { return folders.size() + files.size(); }
};
// Lists one folder: its entries.
using FolderLister = std::function<asio::awaitable<std::vector<ListingEntry>>(const std::string& folder)>;
// Throws CommandError: "Lecture de {} impossible : {}" when a listing fails (the lister's FtpError), or the limit
// text once more than `limit` entries are counted. Paths are formed from the names' bytes as the server sent them.
asio::awaitable<RemovalPlan> plan_removal(const std::string& path, const FolderLister& list,
                                          std::uint64_t limit = kRemoveAllLimit);

// The entries of "LIST path", read as the data comes and given up past `limits` (the caller holds the control lock).
// Throws FtpError.
asio::awaitable<std::vector<ListingEntry>> read_listing(FtpSession& session, std::string_view path,
                                                        ListingLimits limits = {});

// Seconds since 1970 by the system clock, for dating listing lines.
std::int64_t unix_now();

}  // namespace velmar::ftp
