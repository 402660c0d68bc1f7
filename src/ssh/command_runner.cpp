/*
 * Carries one command through a channel of its own: open, request the exec, write the input, send
 * end of file, then read events until the channel closes or the session ends. `run_exec` does that
 * work and knows no time limit; `ssh_exec` wraps it in a deadline unless told otherwise, and
 * `ssh_exec_touching` first marks the connection as used. The caller must keep the connection
 * alive until the awaited result is there, because only a reference to its session is carried
 * along.
 */
#include "ssh/command_runner.hpp"

#include "runtime/command_error.hpp"
#include "runtime/deadline.hpp"
#include "ssh/session/ssh_channel.hpp"
#include "text/text_codec.hpp"

#include <fmt/format.h>

#include <array>
#include <csignal>
#include <optional>

namespace velmar::ssh {

std::uint32_t exit_status_for_signal(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, int>, 16> kSignals{{
      {"HUP", SIGHUP}, {"INT", SIGINT}, {"QUIT", SIGQUIT}, {"ILL", SIGILL}, {"TRAP", SIGTRAP}, {"ABRT", SIGABRT},
      {"BUS", SIGBUS}, {"FPE", SIGFPE}, {"KILL", SIGKILL}, {"USR1", SIGUSR1}, {"SEGV", SIGSEGV}, {"USR2", SIGUSR2},
      {"PIPE", SIGPIPE}, {"ALRM", SIGALRM}, {"TERM", SIGTERM}, {"XCPU", SIGXCPU},
  }};
  // The prefix is optional: "TERM" and "SIGTERM" both give 143 when SIGTERM is 15.
  if (name.starts_with("SIG")) name.remove_prefix(3);
  for (const auto& [signal_name, number] : kSignals) {
    if (signal_name == name) return 128 + static_cast<std::uint32_t>(number);
  }
  return 255;
}

namespace {

asio::awaitable<ExecResult> run_exec(SshSession& session, std::string command, runtime::SecretText input,
                                     bool secret, bool keep_raw) {
  std::shared_ptr<SshChannel> channel;
  try {
    channel = co_await session.open_channel();
  } catch (const SshError& error) {
    throw CommandError(fmt::format("Ouverture du canal impossible : {}", error.what()));
  }
  try {
    co_await channel->request_exec(std::move(command));
  } catch (const SshError& error) {
    throw CommandError(fmt::format("Exécution impossible : {}", error.what()));
  }
  if (!input.empty()) {
    std::vector<std::uint8_t> bytes(input.view().begin(), input.view().end());
    // The holder is emptied before the write suspends, so the input does not linger here while the
    // command runs.
    input = runtime::SecretText();
    try {
      co_await channel->write(std::move(bytes), secret);
    } catch (const SshError& error) {
      // A command may end without reading its input (sudo that runs nothing): its channel is closed by then, and
      // its status and output still wait in the channel's events. Only a lost session makes the write the answer.
      if (session.ended()) throw CommandError(fmt::format("Écriture stdin impossible : {}", error.what()));
    }
  }
  // Sent even without input, so that a command reading its standard input sees the end instead of
  // waiting for more.
  channel->send_eof();

  ExecResult result;
  std::string buffer;
  std::optional<std::uint32_t> signal_status;
  bool closed_cleanly = false;
  bool closed_by_us = false;
  std::size_t dropped = 0;
  for (bool done = false; !done;) {
    ChannelEvent event = co_await channel->next_event();
    switch (event.kind) {
      case ChannelEvent::Data:
      case ChannelEvent::ExtendedData: {
        // Only the first bytes are kept; a bounded drain after them lets the status come.
        std::size_t room = kExecOutputCap - buffer.size();
        // The buffer never grows past the cap, so the subtraction above cannot wrap. With an empty
        // buffer, an event of 70,000 bytes keeps 65,536 and counts 4,464 as dropped.
        std::size_t kept = std::min(room, event.bytes.size());
        buffer.append(event.bytes, 0, kept);
        if (kept < event.bytes.size()) {
          result.truncated = true;
          dropped += event.bytes.size() - kept;
          // The flag makes the close happen once. Reading goes on afterwards until a Close or
          // SessionEnded event, and a status that still arrives is taken.
          if (dropped > kExecDrainCap && !closed_by_us) {
            closed_by_us = true;
            channel->close();
          }
        }
        break;
      }
      case ChannelEvent::ExitStatus:
        result.exit_status = static_cast<std::uint32_t>(event.exit_status);
        result.status_received = true;
        break;
      case ChannelEvent::ExitSignal:
        // Held apart from the result, so that a real exit status wins whichever of the two comes
        // first.
        signal_status = exit_status_for_signal(event.signal);
        break;
      case ChannelEvent::Close:
        closed_cleanly = true;
        done = true;
        break;
      case ChannelEvent::SessionEnded:
        done = true;
        break;
      case ChannelEvent::Eof:
        break;
    }
  }
  // Without a status, a signal decides (KILL gives 137). With neither, a close the server made by
  // itself counts as 0 and the other endings as 255.
  if (!result.status_received) {
    if (signal_status) {
      result.exit_status = *signal_status;
      result.status_received = true;
      result.signalled = true;
    } else {
      // A session that ended under the command, or a command cut off, cannot count as success.
      result.exit_status = closed_cleanly && !closed_by_us ? 0 : 255;
    }
  }
  // Decoding waits for the whole buffer, so a character split between two events is joined again;
  // just the cap can cut one. The raw bytes are moved out after this, not before.
  result.output = text::to_utf8_lossy(buffer);
  if (keep_raw) result.raw_output = std::move(buffer);
  co_return result;
}

}  // namespace

asio::awaitable<ExecResult> ssh_exec(SshConnection& connection, std::string command, runtime::SecretText input,
                                     ExecOptions options) {
  // This only builds the coroutine; an asio awaitable starts running when it is awaited below,
  // inside the deadline if there is one.
  auto run = run_exec(connection.session(), std::move(command), std::move(input), options.secret_input, options.keep_raw_output);
  if (options.unbounded) co_return co_await std::move(run);
  const auto limit = options.limit.value_or(connection.exec_limit());
  // Whole seconds, rounded down, for the message alone: a limit of 1,500 ms reads "1 s" while the
  // deadline keeps the exact value.
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
  auto outcome = co_await runtime::with_deadline(std::move(run), limit);
  if (!outcome) throw ExecTimedOut(fmt::format("Commande sans réponse après {} s.", seconds));
  co_return std::move(*outcome);
}

asio::awaitable<ExecResult> ssh_exec_touching(SshConnection& connection, std::string command,
                                              runtime::SecretText input, ExecOptions options) {
  connection.touch();
  co_return co_await ssh_exec(connection, std::move(command), std::move(input), options);
}

}  // namespace velmar::ssh
