// sftp_system_stats: one snapshot script on the server, its output cut into
// five sections. Polled by the page, so it never counts as use.
#include "remote/remote_admin_commands.hpp"
#include "remote/remote_exec_outcome.hpp"
#include "runtime/command_error.hpp"
#include "runtime/deadline.hpp"
#include "remote/remote_shell_templates.hpp"
#include "ssh/command_runner.hpp"

#include <array>

namespace velmar::remote {

// Cuts by position, so the names must stay in the order the script prints its sections. All five
// keys are set even when output stops early: with one separator, "df" and "mem" get the two pieces
// and the rest are empty strings.
Json system_stats_from_output(std::string_view output) {
  static constexpr std::array<const char*, 5> kSections = {"df", "mem", "uptime", "processes", "os"};
  Json stats;
  std::size_t start = 0;
  bool exhausted = false;
  for (const char* section : kSections) {
    std::string_view piece;
    if (!exhausted) {
      std::size_t separator = output.find(kStatsSeparator, start);
      if (separator == std::string_view::npos) {
        // The last piece has no separator after it and runs to the end of the output.
        piece = output.substr(start);
        exhausted = true;
      } else {
        piece = output.substr(start, separator - start);
        // Skips the separator so it does not open the next section.
        start = separator + kStatsSeparator.size();
      }
    }
    stats[section] = std::string(admin::trim_white(piece));
  }
  return stats;
}

asio::awaitable<Json> sftp_system_stats(ssh::ConnectionPool& pool, std::string connection_id,
                                        std::chrono::steady_clock::duration limit) {
  auto connection = co_await ssh::peek_connection(pool, connection_id);
  auto run = ssh::ssh_exec(*connection, admin::system_stats_script());
  auto result = co_await runtime::with_deadline(std::move(run), limit);
  if (!result) throw CommandError("Délai dépassé pour les stats système.");
  // The exit status is not consulted, so a tool missing on the server just leaves its section
  // empty.
  co_return system_stats_from_output(result->output);
}

}  // namespace velmar::remote
