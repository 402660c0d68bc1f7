/*
 * Opens, drives and closes interactive terminals, and asks a server for its login shell. Opening
 * registers a session and starts a detached reader; the two share the channel and one flow record.
 * Later calls find the session by its id and act on its writer or flow, while the reader carries
 * the output. Closing takes the entry out of the registry first and then signals the reader
 * through close_terminal, so a second close finds nothing.
 */
#include "shell/terminal_commands.hpp"

#include "runtime/command_error.hpp"
#include "ssh/command_runner.hpp"
#include "text/unicode_space.hpp"

#include <fmt/format.h>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>

namespace velmar::shell {

namespace {

// The returned shared pointer keeps the session alive for the caller even if another call removes
// it from the registry meanwhile.
std::shared_ptr<TerminalSession> lookup_terminal(ShellRegistry& registry, const std::string& terminal_id) {
  auto found = registry.find(terminal_id);
  if (!found) throw CommandError(fmt::format("Terminal inconnu : {}", terminal_id));
  return *found;
}

// Closes every terminal of the connection but `keep`.
void close_others(ShellRegistry& registry, const std::string& connection_id, const std::string& keep) {
  // The entries leave the registry first and are closed after take_if has returned. An empty
  // `keep` matches no id, so all of the connection's terminals go.
  auto taken = registry.take_if([&](const std::string& id, const std::shared_ptr<TerminalSession>& terminal) {
    return id != keep && terminal->connection_id == connection_id;
  });
  for (const auto& entry : taken) close_terminal(*entry.second);
}

asio::awaitable<Json> settle_write(std::shared_ptr<runtime::ReplySlot<std::string>> written) {
  // An empty text means the bytes were handed over; otherwise it is the reason of the failure.
  std::string error = co_await written->wait();
  if (!error.empty()) throw CommandError(fmt::format("Écriture dans le terminal impossible : {}", error));
  co_return nullptr;
}

}  // namespace

asio::awaitable<Json> shell_open(ssh::ConnectionPool& pool, ShellRegistry& registry, ShellEvents events,
                                 std::string connection_id, std::uint16_t cols, std::uint16_t rows,
                                 std::unique_ptr<OutputSink> output) {
  auto connection = co_await ssh::get_connection(pool, connection_id);
  // Closing first gives the server back a session before the new channel asks for one. If the open
  // then fails, the earlier terminal is gone all the same.
  close_others(registry, connection_id, std::string());

  std::shared_ptr<ssh::SshChannel> channel;
  try {
    connection->touch();
    channel = co_await connection->session().open_channel();
  } catch (const ssh::SshError& error) {
    throw CommandError(fmt::format(
        "Ouverture du canal impossible : {}.\n\nLe serveur a refusé un canal supplémentaire. C'est en général sa "
        "limite de sessions simultanées (MaxSessions, 10 par défaut) : ferme un terminal ou un suivi de log, ou "
        "reconnecte-toi.",
        error.what()));
  }
  // Both replies are awaited: a refused pseudo-terminal or shell is a failure, not a silent terminal.
  try {
    co_await channel->request_pty("xterm-256color", cols, rows);
  } catch (const ssh::SshError& error) {
    channel->close();
    throw CommandError(fmt::format("Allocation du terminal impossible : {}", error.what()));
  }
  try {
    co_await channel->request_shell();
  } catch (const ssh::SshError& error) {
    channel->close();
    throw CommandError(fmt::format("Ouverture du shell impossible : {}", error.what()));
  }

  // Drawn once the shell has started, so a refused open uses no number. The counter starts at 0
  // and is raised before use: the first terminal opened, on connection "c1", is "c1/t1".
  std::string terminal_id = fmt::format("{}/t{}", connection_id, ++registry.opened);
  auto flow = std::make_shared<TerminalFlow>();
  auto terminal = std::make_shared<TerminalSession>(TerminalSession{connection_id, channel, connection, flow});
  // Registered before the reader starts, since the reader removes this entry when it ends and
  // recognises it by the flow they share.
  registry.insert(terminal_id, terminal);
  // An open of the same connection that overlapped this one registered its terminal meanwhile.
  close_others(registry, connection_id, terminal_id);

  ReaderParts parts{terminal_id, channel, std::move(output), connection, flow, &registry, std::move(events)};
  asio::co_spawn(co_await asio::this_coro::executor, run_terminal_reader(std::move(parts)), asio::detached);
  co_return Json(terminal_id);
}

// Not a coroutine: the lookup and start_write run during the call itself. A coroutine would do
// nothing until awaited, so writes would queue in the order of the awaits, not of the calls.
asio::awaitable<Json> shell_write(ShellRegistry& registry, const std::string& terminal_id, std::string data) {
  auto terminal = lookup_terminal(registry, terminal_id);
  terminal->connection->touch();
  return settle_write(terminal->writer->start_write(std::vector<std::uint8_t>(data.begin(), data.end())));
}

// A coroutine, unlike shell_write, so it keeps its own copy of the id and its errors come when it
// is awaited.
asio::awaitable<Json> shell_resize(ShellRegistry& registry, std::string terminal_id, std::uint16_t cols,
                                   std::uint16_t rows) {
  auto terminal = lookup_terminal(registry, terminal_id);
  if (terminal->flow->closed.load()) {
    throw CommandError(fmt::format("Redimensionnement impossible : {}", "canal fermé"));
  }
  terminal->writer->change_pty_size(cols, rows);
  co_return nullptr;
}

Json shell_close(ShellRegistry& registry, const std::string& terminal_id) {
  // An unknown or already closed id is not an error, so the page may close a terminal that has
  // just ended by itself.
  if (auto terminal = registry.take(terminal_id)) close_terminal(**terminal);
  return nullptr;
}

Json shell_ack(ShellRegistry& registry, const std::string& terminal_id, std::uint64_t bytes) {
  // An acknowledgement can arrive after its terminal has closed; it is then dropped.
  if (auto terminal = registry.find(terminal_id)) (*terminal)->flow->acknowledge(bytes);
  return nullptr;
}

void close_connection_terminal(ShellRegistry& registry, const ShellEvents& events, const std::string& connection_id) {
  auto taken = registry.take_if([&](const std::string&, const std::shared_ptr<TerminalSession>& terminal) {
    return terminal->connection_id == connection_id;
  });
  for (const auto& [id, terminal] : taken) {
    close_terminal(*terminal);
    // Sent without waiting for the reader, which emits the same event again when it ends, so a
    // listener must accept the id twice.
    if (events) events("term:closed", stream_closed_payload(id));
  }
}

asio::awaitable<Json> shell_login_shell(ssh::ConnectionPool& pool, std::string connection_id,
                                        std::chrono::steady_clock::duration limit) {
  auto connection = co_await ssh::peek_connection(pool, connection_id);
  ssh::ExecOptions options;
  options.limit = limit;
  ssh::ExecResult result;
  try {
    // The server's shell expands the variable; the quotes keep the value whole and %s adds no
    // newline. An unset SHELL gives an empty answer. Only a timeout is reworded here; other
    // failures pass on as thrown.
    result = co_await ssh::ssh_exec(*connection, "printf %s \"$SHELL\"", {}, options);
  } catch (const ssh::ExecTimedOut&) {
    throw CommandError("Délai dépassé.");
  }
  co_return Json(std::string(text::trim_unicode_space(result.output)));
}

}  // namespace velmar::shell
