#pragma once
// A saved file given back the mode it had: what the listing of its folder showed before the save, put back with
// SITE CHMOD after the rename. Runs under the control lock.
#include "ftp/ftp_session.hpp"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace velmar::ftp {

// The permission bits that the listing of the file's folder shows for it, read from the Unix long form only (the
// other forms make theirs up); nothing when the folder cannot be listed or holds no such file.
asio::awaitable<std::optional<std::uint32_t>> listed_mode(FtpSession& session, const std::string& path);

// SITE CHMOD of `mode` on `path`. Nothing when the file has that mode, whether the server took the command or the
// new file had it already; otherwise why it could not be given.
asio::awaitable<std::optional<std::string>> give_mode_back(FtpSession& session, const std::string& path,
                                                           std::uint32_t mode);

}  // namespace velmar::ftp
