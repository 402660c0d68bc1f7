/*
 * Launches scripts over SSH, follows their output, and stops or resizes them. A launch checks the
 * request, resolves its paths on the server, opens a channel and starts the command, then
 * registers the run and leaves a detached pump to carry the output. The registry entry links the
 * two ends: a stop takes it out before touching the channel, and the pump, finding it gone,
 * reports the run as cancelled. The registry must outlive the pumps, which hold a plain pointer to
 * it.
 */
#include "shell/script_runs.hpp"

#include "runtime/command_error.hpp"
#include "ssh/command_runner.hpp"
#include "ssh/sftp/sftp_error.hpp"
#include "ssh/sftp/sftp_session.hpp"
#include "ssh/shell_quote.hpp"

#include <fmt/format.h>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace velmar::shell {

namespace {

void refuse_if(const std::optional<std::string>& error) {
  if (error) throw CommandError(*error);
}

// Awaits inside the try so that an SFTP refusal surfaces here and is reworded as "{failure} :
// {reason}"; returning the awaitable itself would let it pass unconverted.
asio::awaitable<std::string> resolve(ssh::SshConnection& connection, const std::string& path, std::string_view failure) {
  try {
    co_return co_await connection.sftp().realpath(path);
  } catch (const ssh::sftp::SftpError& error) {
    throw CommandError(fmt::format("{} : {}", failure, error.said_once()));
  }
}

// Runs detached, so it owns its events, id and lease and shares the channel and the run:
// script_run has long returned when it ends.
asio::awaitable<void> script_pump(StreamEvents events, RunRegistry* registry, std::string run_id,
                                  ssh::ConnectionLease lease, std::shared_ptr<ssh::SshChannel> channel,
                                  std::shared_ptr<RunningScript> own) {
  PumpOutcome outcome = co_await pump_channel(*channel, events, "script:data", run_id);
  // Removes the entry only if it still holds this very run. Nothing removed means script_stop took
  // it first, which "cancelled" reports below even when the script gave an exit code.
  auto removed = registry->take_if(
      [&](const std::string& id, const std::shared_ptr<RunningScript>& run) { return id == run_id && run == own; });
  Json done = Json::object();
  done["id"] = run_id;
  // A channel that ended without an exit status gives null, which is not the same as 0.
  done["code"] = outcome.exit_code ? Json(*outcome.exit_code) : Json(nullptr);
  done["cancelled"] = removed.empty();
  if (events) events("script:done", done);
  ssh::ConnectionLease released = std::move(lease);  // its end counts as use of the connection
}

void end_channel(ssh::SshChannel& channel) {
  channel.send_eof();
  channel.close();
}

}  // namespace

asio::awaitable<Json> script_run(ssh::ConnectionPool& pool, RunRegistry& registry, StreamEvents events,
                                 ScriptRequest request) {
  // The request is checked as sent before any connection is asked for, so a bad path or argument
  // fails early.
  refuse_if(check_script_path(request.root, request.path));
  const std::string args = checked_script_args(request.args.value_or(std::string()));
  check_no_nul_in_vars(request.vars, request.cron_path);
  auto connection = co_await ssh::get_connection(pool, request.connection_id);

  const std::string root = co_await resolve(*connection, request.root, "Dossier des scripts introuvable");
  const std::string script = co_await resolve(*connection, request.path, "Script introuvable");
  refuse_if(check_script_path(root, script));
  ssh::sftp::SftpAttributes attributes;
  try {
    attributes = co_await connection->sftp().stat(script);
  } catch (const ssh::sftp::SftpError& error) {
    throw CommandError(fmt::format("Script illisible : {}", error.said_once()));
  }
  if (attributes.is_dir()) throw CommandError("Ce n'est pas un fichier.");

  ssh::ConnectionLease lease = ssh::acquire_connection_lease(connection);
  std::shared_ptr<ssh::SshChannel> channel = co_await open_stream_channel(*connection);

  const std::string run_id = fmt::format("run-{}", registry.runs++);
  auto run = std::make_shared<RunningScript>();
  run->writer = channel;
  // Both replies are awaited: a refused terminal or exec must not leave a pump waiting for ever
  // with its lease pinning the connection. The channel goes with the error; the lease with the frame.
  if (!request.rehearse) {
    try {
      co_await channel->request_pty("xterm-256color", 120, 40);
    } catch (const ssh::SshError& error) {
      channel->close();
      throw CommandError(fmt::format("Allocation du terminal impossible : {}", error.what()));
    }
    try {
      co_await channel->request_exec(build_run_command(script, args, request.vars));
    } catch (const ssh::SshError& error) {
      channel->close();
      throw CommandError(fmt::format("Lancement du script impossible : {}", error.what()));
    }
  } else {
    // The command and the run's record must name the same file, since script_stop finds the job
    // through it; the path is moved into the record only after the command is built.
    std::string pid_file = rehearsal_pid_file(run_id);
    try {
      co_await channel->request_exec(
          build_rehearsal_command(script, args, request.cron_path, request.vars, pid_file));
    } catch (const ssh::SshError& error) {
      channel->close();
      throw CommandError(fmt::format("Lancement de la répétition impossible : {}", error.what()));
    }
    run->rehearsal = RehearsalStop{request.connection_id, std::move(pid_file)};
  }

  // Inserted before the pump starts: a script that ended at once would otherwise find no entry, be
  // reported as cancelled and leave a finished run registered.
  registry.insert(run_id, run);
  asio::co_spawn(co_await asio::this_coro::executor,
                 script_pump(std::move(events), &registry, run_id, std::move(lease), channel, run), asio::detached);
  co_return Json(run_id);
}

asio::awaitable<Json> script_stop(ssh::ConnectionPool& pool, RunRegistry& registry, std::string run_id) {
  // Taking the entry first marks the run as cancelled for the pump, and a second stop finds
  // nothing and answers null.
  auto taken = registry.take(run_id);
  if (!taken) co_return nullptr;
  std::shared_ptr<RunningScript> run = std::move(*taken);
  if (!run->rehearsal) {
    try {
      // The interrupt is a byte typed into the pseudo-terminal, which turns it into a signal. A
      // rehearsal has no terminal, hence the other branch.
      co_await run->writer->write(std::vector<std::uint8_t>(1, 0x03));
    } catch (const ssh::SshError&) {
      // The channel is going anyway.
    }
    // The wait gives the script time to react before its channel closes; it runs even when the
    // write failed.
    asio::steady_timer grace(co_await asio::this_coro::executor, kInterruptGrace);
    co_await grace.async_wait(asio::use_awaitable);
  } else {
    std::shared_ptr<ssh::SshConnection> connection;
    try {
      connection = co_await ssh::peek_connection(pool, run->rehearsal->connection_id);
    } catch (const CommandError&) {
      // Closed meanwhile: nothing left to reach the job with.
    }
    if (connection) {
      try {
        // Awaited before end_channel, so the job is stopped through its pid file while its own
        // channel is still open.
        co_await ssh::ssh_exec(*connection, rehearsal_stop_script(run->rehearsal->pid_file));
      } catch (const CommandError&) {
        // What the stop script did or not, end-of-file and close follow.
      }
    }
  }
  end_channel(*run->writer);
  co_return nullptr;
}

Json script_resize(RunRegistry& registry, const std::string& run_id, std::uint16_t cols, std::uint16_t rows) {
  // An ended run and a rehearsal, which has no terminal to resize, both answer null without an
  // error.
  auto found = registry.find(run_id);
  if (!found || (*found)->rehearsal) return nullptr;
  (*found)->writer->change_pty_size(cols, rows);
  return nullptr;
}

}  // namespace velmar::shell
