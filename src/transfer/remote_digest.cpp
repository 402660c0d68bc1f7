#include "transfer/remote_digest.hpp"

#include "runtime/command_error.hpp"
#include "ssh/command_runner.hpp"
#include "ssh/regular_file_read.hpp"
#include "ssh/shell_quote.hpp"
#include "text/paths.hpp"
#include "text/unicode_space.hpp"

#include <fmt/format.h>

namespace velmar::transfer {

namespace {

constexpr std::string_view kNoToolMarker = "VELMAR_NO_SHA";

}  // namespace

// Hashed from standard input: GNU sha256sum escapes a name holding "\" or a
// newline and starts its line with "\", so the name never enters the reply.
std::string remote_digest_command(std::string_view path) {
  const std::string quoted = ssh::single_quoted(path);
  return fmt::format(
      "if command -v sha256sum >/dev/null 2>&1; then sha256sum < {0}; elif command -v shasum >/dev/null 2>&1; "
      "then shasum -a 256 < {0}; else echo VELMAR_NO_SHA >&2; exit 127; fi",
      quoted);
}

std::string judge_digest_run(std::uint32_t exit_status, std::string_view output, std::string_view path) {
  if (exit_status == 127 || output.find(kNoToolMarker) != std::string_view::npos) {
    throw CommandError("Le serveur n'a ni sha256sum ni shasum : vérification impossible.");
  }
  if (exit_status != 0) {
    std::string_view trimmed = text::trim_unicode_space(output);
    if (!trimmed.empty()) throw CommandError(fmt::format("Empreinte impossible : {}", trimmed));
    throw CommandError(fmt::format("Empreinte de {} impossible (code {}).", path, exit_status));
  }
  return parse_digest_reply(output);
}

asio::awaitable<std::string> sftp_sha256(ssh::ConnectionPool& pool, std::string connection_id, std::string path) {
  if (!text::is_absolute_without_parent(path)) throw CommandError("Chemin distant refusé.");
  auto connection = co_await ssh::get_connection(pool, connection_id);
  // The shell's redirection would wait for ever on a FIFO, and hold the channel with it.
  try {
    co_await ssh::stat_regular_file(connection->sftp(), path);
  } catch (const ssh::sftp::SftpError& error) {
    throw CommandError(fmt::format("Empreinte impossible : {} : {}", path, error.description()));
  }
  std::string command = remote_digest_command(path);
  ssh::ExecResult run = co_await ssh::ssh_exec_touching(*connection, std::move(command), {}, ssh::without_deadline());
  co_return judge_digest_run(run.exit_status, run.output, path);
}

}  // namespace velmar::transfer
