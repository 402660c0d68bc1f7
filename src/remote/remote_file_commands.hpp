#pragma once
// The remote pane's file commands over a pooled SSH connection: browsing,
// reading and writing files, creating, renaming and removing entries, and
// removing whole trees. Each looks its connection up by id (which counts as
// use), answers one JSON value and throws CommandError with the page's text.
#include "runtime/command_error.hpp"
#include "runtime/json_read.hpp"
#include "ssh/connection_pool.hpp"
#include "ssh/sftp/sftp_attributes.hpp"
#include "text/entry_records.hpp"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::ssh::sftp {
class SftpSession;
}

namespace velmar::remote {

// Browsing.
asio::awaitable<Json> sftp_list_dir(ssh::ConnectionPool& pool, std::string connection_id, std::string path);
asio::awaitable<Json> sftp_stat(ssh::ConnectionPool& pool, std::string connection_id, std::string path);
asio::awaitable<Json> sftp_home_dir(ssh::ConnectionPool& pool, std::string connection_id);

// Reading and writing.
inline constexpr std::uint64_t kReadTextLimit = 4 * 1024 * 1024;
inline constexpr std::uint64_t kReadBase64Limit = 8 * 1024 * 1024;
asio::awaitable<Json> sftp_read_text(ssh::ConnectionPool& pool, std::string connection_id, std::string path,
                                     std::uint64_t max_bytes);
asio::awaitable<Json> sftp_read_base64(ssh::ConnectionPool& pool, std::string connection_id, std::string path,
                                       std::uint64_t max_bytes);
// Null, or the notice of a save written in place (text/save_notice.hpp).
asio::awaitable<Json> sftp_write_text(ssh::ConnectionPool& pool, std::string connection_id, std::string path,
                                      std::string content);

// Creating, renaming, removing one entry.
asio::awaitable<Json> sftp_mkdir(ssh::ConnectionPool& pool, std::string connection_id, std::string path);
asio::awaitable<Json> sftp_create_file(ssh::ConnectionPool& pool, std::string connection_id, std::string path);
asio::awaitable<Json> sftp_remove(ssh::ConnectionPool& pool, std::string connection_id, std::string path,
                                  bool is_dir);
// `overwrite`: a file already at `to` is replaced (see rename_replacing);
// without it, whether an existing target is replaced is the server's call.
asio::awaitable<Json> sftp_rename(ssh::ConnectionPool& pool, std::string connection_id, std::string from,
                                  std::string to, bool overwrite = false);

// Renames `from` to `to`, replacing a file already at `to`. With
// posix-rename@openssh.com (offered by OpenSSH) in one step. Without it, since
// many servers refuse a RENAME onto an existing file: the file at `to` is
// renamed aside in its folder, `from` takes its name, then the file set aside
// is removed; when the move fails the file set aside is put back, so `to` is
// never lost. Throws SftpError from the step that failed, or CommandError
// naming where the old file stayed when even putting it back failed.
asio::awaitable<void> rename_replacing(ssh::sftp::SftpSession& sftp, std::string from, std::string to);

// Recursive removal: the number of entries removed.
inline constexpr std::size_t kRemovalWalkCap = 100'000;
asio::awaitable<Json> sftp_remove_all(ssh::ConnectionPool& pool, std::string connection_id, std::string path);

// Pure helpers, exposed for their tests.

// The listing record of one SFTP entry, or nothing for a name the page could
// not show and send back unchanged (not plain, or not valid UTF-8).
std::optional<text::EntryInfo> entry_info_from_sftp(const ssh::sftp::SftpName& entry);
// Throws "Chemin refusé pour une suppression récursive : {}" for a relative
// path, a ".." part, or any spelling of the root ("/", "//", "/./.").
void check_recursive_removal_path(std::string_view path);

}  // namespace velmar::remote
