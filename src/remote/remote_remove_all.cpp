// Removing a remote entry with everything below it: one `rm -rf` through the
// server's shell, or, where the server runs no commands, a walk over SFTP.
#include "remote/remote_denial.hpp"
#include "remote/remote_exec_outcome.hpp"
#include "remote/remote_file_commands.hpp"
#include "remote/remote_paths_admin.hpp"
#include "ssh/command_runner.hpp"
#include "ssh/sftp/sftp_session.hpp"
#include "ssh/shell_quote.hpp"
#include "text/text_codec.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <ranges>

namespace velmar::remote {
namespace {

constexpr std::uint32_t kCommandNotFound = 127;

// Only "No such file" proves the entry gone; any other answer leaves it in doubt.
asio::awaitable<bool> confirmed_gone(ssh::sftp::SftpSession& sftp, const std::string& path) {
  try {
    co_await sftp.lstat(path);
  } catch (const ssh::sftp::SftpError& error) {
    co_return error.kind() == ssh::sftp::SftpErrorKind::status &&
        error.status_code() == ssh::sftp::kStatusNoSuchFile;
  }
  co_return false;
}

// An SFTP-only or no-login account answers every command line with a failure
// of its own; a plain `true` tells that apart from a failed `rm`.
asio::awaitable<bool> server_runs_commands(ssh::SshConnection& connection) {
  ssh::ExecOptions options;
  options.limit = std::chrono::seconds(15);
  try {
    ssh::ExecResult probe = co_await ssh::ssh_exec(connection, "true", {}, options);
    co_return probe.exit_status == 0;
  } catch (const CommandError&) {
    co_return false;
  }
}

// The whole removal, or nothing when it must be done over SFTP instead.
asio::awaitable<std::optional<Json>> remove_through_shell(ssh::SshConnection& connection, const std::string& path) {
  std::string command = "rm -rf -- " + ssh::single_quoted(path);
  std::optional<ssh::ExecResult> result;
  try {
    result = co_await ssh::ssh_exec_touching(connection, command, {}, ssh::without_deadline());
  } catch (const ssh::ExecTimedOut&) {
    throw;  // `rm` may still be running: a walk beside it would race it
  } catch (const CommandError&) {
    co_return std::nullopt;  // no channel, exec refused: the walk does it
  }
  if (result->exit_status == kCommandNotFound) co_return std::nullopt;
  if (result->exit_status == 0) {
    // An account that ignores command lines may still answer 0.
    if (co_await confirmed_gone(connection.sftp(), path)) co_return Json(1);
    co_return std::nullopt;
  }
  if (!co_await server_runs_commands(connection)) co_return std::nullopt;
  std::string_view output = admin::trim_white(result->output);
  if (!output.empty()) {
    std::string text = fmt::format("Suppression impossible : {}", output);
    throw CommandError(output_reports_denial(output) ? denied_text(text) : text);
  }
  throw CommandError(fmt::format("Suppression de {} impossible (code {}).", path, result->exit_status));
}

asio::awaitable<Json> remove_tree_over_sftp(ssh::sftp::SftpSession& sftp, const std::string& path) {
  // OPENDIR follows a link: a link at the top is removed itself, never walked into.
  ssh::sftp::SftpAttributes top;
  try {
    top = co_await sftp.lstat(path);
  } catch (const ssh::sftp::SftpError& error) {
    throw CommandError(marked_if_denied(
        error, fmt::format("Lecture de {} impossible : {}", text::to_utf8_lossy(path), error.description())));
  }
  constexpr std::uint32_t kTypeBits = 0170000, kTypeLink = 0120000;
  if (top.permissions && (*top.permissions & kTypeBits) == kTypeLink) {
    try {
      co_await sftp.remove(path);
    } catch (const ssh::sftp::SftpError& error) {
      throw CommandError(marked_if_denied(
          error, fmt::format("Suppression de {} impossible : {}", text::to_utf8_lossy(path), error.description())));
    }
    co_return Json(1);
  }
  std::vector<std::string> to_read{path};
  std::vector<std::string> files;
  std::vector<std::string> folders_read;
  while (!to_read.empty()) {
    std::string folder = std::move(to_read.back());
    to_read.pop_back();
    std::vector<ssh::sftp::SftpName> entries;
    try {
      entries = co_await sftp.read_dir(folder);
    } catch (const ssh::sftp::SftpError& error) {
      throw CommandError(marked_if_denied(
          error, fmt::format("Lecture de {} impossible : {}", text::to_utf8_lossy(folder), error.description())));
    }
    for (const auto& entry : entries) {
      // Names are tested as the page would see them; the raw bytes build the path.
      if (!text::is_plain_entry_name(text::to_utf8_lossy(entry.filename))) continue;
      std::string full = folder + "/" + entry.filename;
      // A link is listed as a link, not a folder: it is removed, its target never visited.
      if (entry.attrs.is_dir()) {
        to_read.push_back(std::move(full));
      } else {
        files.push_back(std::move(full));
      }
    }
    folders_read.push_back(std::move(folder));
    if (files.size() + folders_read.size() > kRemovalWalkCap) {
      throw CommandError(fmt::format("Plus de {} entrées — suppression refusée par prudence.", kRemovalWalkCap));
    }
  }

  auto failed = [](const std::string& entry, const ssh::sftp::SftpError& error) {
    return CommandError(marked_if_denied(
        error, fmt::format("Suppression de {} impossible : {}", text::to_utf8_lossy(entry), error.description())));
  };
  for (const auto& file : files) {
    try {
      co_await sftp.remove(file);
    } catch (const ssh::sftp::SftpError& error) {
      throw failed(file, error);
    }
  }
  for (const auto& folder : std::views::reverse(folders_read)) {
    try {
      co_await sftp.rmdir(folder);
    } catch (const ssh::sftp::SftpError& error) {
      throw failed(folder, error);
    }
  }
  co_return Json(files.size() + folders_read.size());
}

}  // namespace

void check_recursive_removal_path(std::string_view path) {
  if (!admin::is_guarded_path(path)) {
    throw CommandError(fmt::format("Chemin refusé pour une suppression récursive : {}", path));
  }
}

asio::awaitable<Json> sftp_remove_all(ssh::ConnectionPool& pool, std::string connection_id, std::string path) {
  check_recursive_removal_path(path);
  path = admin::without_trailing_slashes(path);  // the link itself goes, never what it points to
  auto connection = co_await ssh::get_connection(pool, connection_id);
  std::optional<Json> removed = co_await remove_through_shell(*connection, path);
  if (removed) co_return std::move(*removed);
  co_return co_await remove_tree_over_sftp(connection->sftp(), path);
}

}  // namespace velmar::remote
