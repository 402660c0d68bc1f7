#pragma once
// `sftp_sha256`: the SHA-256 of a file on the server, computed there by its
// own sha256sum or shasum; only the tool's short output crosses the network.
#include "ssh/connection_pool.hpp"
#include "transfer/digest_reply.hpp"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace velmar::transfer {

// The command line for one path, both placeholders holding the quoted path.
std::string remote_digest_command(std::string_view path);

// The answer for one finished run (exit status and output), or a CommandError.
std::string judge_digest_run(std::uint32_t exit_status, std::string_view output, std::string_view path);

asio::awaitable<std::string> sftp_sha256(ssh::ConnectionPool& pool, std::string connection_id, std::string path);

}  // namespace velmar::transfer
