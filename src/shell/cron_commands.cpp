/*
 * Turns each cron request into one server command and its result into JSON or a CommandError. The
 * reads share one helper that peeks at the connection under a time limit, while the write fetches
 * the connection and runs through the touching exec. Crontab text is decoded on reading and
 * encoded again on writing, so both ends must keep using the same codec.
 */
#include "shell/cron_commands.hpp"

#include "shell/cron_probe.hpp"

#include "runtime/command_error.hpp"
#include "ssh/shell_quote.hpp"
#include "text/text_codec.hpp"
#include "text/unicode_space.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace velmar::shell {

namespace {

// Raw output is kept only on request: cron_list needs it because the crontab is measured and
// decoded from the raw bytes.
asio::awaitable<ssh::ExecResult> poll(ssh::ConnectionPool& pool, const std::string& connection_id,
                                      std::string command, std::chrono::steady_clock::duration limit,
                                      bool keep_raw = false) {
  auto connection = co_await ssh::peek_connection(pool, connection_id);
  ssh::ExecOptions options;
  options.limit = limit;
  options.keep_raw_output = keep_raw;
  co_return co_await ssh::ssh_exec(*connection, std::move(command), {}, options);
}

}  // namespace

std::string crontab_from_listing(const ssh::ExecResult& result) {
  // Tested before the exit status, so a cut listing is never taken for a crontab: 65,535 bytes
  // pass, 65,536 throw.
  if (result.truncated || result.raw_output.size() > kCrontabLimit) {
    throw CommandError("Crontab trop longue pour être lue en entier : Velmar refuse de la réécrire tronquée.");
  }
  // Without a status the read may have been cut: nothing to rewrite a crontab from.
  if (!result.status_received || result.signalled) {
    throw CommandError("Lecture de la crontab interrompue : le serveur n'a pas rendu de code de sortie.");
  }
  // "crontab -l" exits non-zero when the user has no crontab, so any such status reads as empty
  // text.
  if (result.exit_status != 0) return std::string();
  return text::decode_text(result.raw_output);
}

std::string build_cron_scan_command(std::string_view dir) {
  std::string quoted = ssh::single_quoted(dir);
  // The "*.log" stays outside the quotes so that the shell expands it. The second stat uses the
  // BSD options and runs when the first one fails; both print name, modification time and size.
  return fmt::format("stat -c '%n %Y %s' {0}/*.log 2>/dev/null || stat -f '%N %m %z' {0}/*.log 2>/dev/null", quoted);
}

std::string build_cron_tail_command(std::string_view path, std::uint32_t lines) {
  // The "--" keeps a path that starts with a dash from being read as an option. Asking for 9,000
  // lines gives 5,000, and the second tail may then cut into the first line kept.
  return fmt::format("tail -n {} -- {} 2>/dev/null | tail -c 60000", std::min(lines, kCronTailLinesLimit),
                     ssh::single_quoted(path));
}

asio::awaitable<Json> cron_list(ssh::ConnectionPool& pool, std::string connection_id,
                                std::chrono::steady_clock::duration limit) {
  auto result = co_await poll(pool, connection_id, "crontab -l 2>/dev/null", limit, true);
  co_return Json(crontab_from_listing(result));
}

asio::awaitable<Json> cron_write(ssh::ConnectionPool& pool, std::string connection_id, std::string content) {
  std::string bytes = text::encode_text(content);
  // Common crontab programs refuse a file whose last line has no newline. Empty content is sent as
  // a single newline.
  if (!bytes.ends_with('\n')) bytes += '\n';
  auto connection = co_await ssh::get_connection(pool, connection_id);
  auto result = co_await ssh::ssh_exec_touching(*connection, "crontab -", runtime::SecretText::copy_of(bytes));
  // Comes before the exit status is read: without one, nothing tells whether the new crontab was
  // installed.
  if (!result.status_received) {
    throw CommandError("Écriture de la crontab interrompue : le serveur n'a pas rendu de code de sortie.");
  }
  if (result.exit_status == 0) co_return nullptr;
  // The server's own message is preferred; the text with the exit code serves only when the output
  // is blank.
  std::string_view report = text::trim_unicode_space(result.output);
  if (!report.empty()) throw CommandError(std::string(report));
  throw CommandError(fmt::format("Écriture de la crontab refusée (code {}).", result.exit_status));
}

asio::awaitable<Json> cron_status(ssh::ConnectionPool& pool, std::string connection_id,
                                  std::chrono::steady_clock::duration limit) {
  auto result = co_await poll(pool, connection_id, cron_probe_script(), limit);
  co_return parse_cron_probe(result.output);
}

asio::awaitable<Json> cron_scan(ssh::ConnectionPool& pool, std::string connection_id, std::string dir,
                                std::chrono::steady_clock::duration limit) {
  // The exit status is not looked at: a folder without logs gives an empty string, not an error.
  auto result = co_await poll(pool, connection_id, build_cron_scan_command(dir), limit);
  co_return Json(result.output);
}

asio::awaitable<Json> cron_tail(ssh::ConnectionPool& pool, std::string connection_id, std::string path,
                                std::uint32_t lines, std::chrono::steady_clock::duration limit) {
  auto result = co_await poll(pool, connection_id, build_cron_tail_command(path, lines), limit);
  co_return Json(result.output);
}

}  // namespace velmar::shell
