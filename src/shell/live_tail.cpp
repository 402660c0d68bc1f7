/*
 * Runs each tail as a registry entry and a detached coroutine that share one channel. Opening
 * starts the remote command, registers the tail and spawns the pump, which forwards output until
 * the stream ends and then removes its own entry. Closing goes the other way: the entry is taken
 * out first, then its channel is shut.
 */
#include "shell/live_tail.hpp"

#include "runtime/command_error.hpp"
#include "ssh/shell_quote.hpp"
#include "ssh/stoppable_command.hpp"

#include <fmt/format.h>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>

#include <algorithm>

namespace velmar::shell {

namespace {

void end_tail(const RunningTail& tail) {
  tail.writer->send_eof();
  tail.writer->close();
}

// Runs detached, so it holds the channel, the connection and its tail by shared pointer. The
// registry is a plain pointer and must outlive every pump.
asio::awaitable<void> tail_pump(StreamEvents events, TailRegistry* registry, std::string tail_id,
                                std::shared_ptr<ssh::SshChannel> channel,
                                std::shared_ptr<ssh::SshConnection> connection, std::shared_ptr<RunningTail> own) {
  co_await pump_channel(*channel, events, "tail:data", tail_id, [&] { connection->touch(); });
  // Removes the entry only if it is still this very tail; after a close it is already gone, and
  // the closing event is sent all the same.
  registry->take_if(
      [&](const std::string& id, const std::shared_ptr<RunningTail>& tail) { return id == tail_id && tail == own; });
  if (events) events("tail:closed", stream_chunk(tail_id, {}));
}

}  // namespace

std::string build_tail_command(std::string_view path, std::uint32_t lines) {
  // The "2>&1" puts tail's own messages, such as a missing file, into the same stream as the
  // lines.
  return fmt::format("tail -n {} -F -- {} 2>&1", std::min(lines, kTailLinesLimit), ssh::single_quoted(path));
}

asio::awaitable<Json> tail_open(ssh::ConnectionPool& pool, TailRegistry& registry, StreamEvents events,
                                std::string connection_id, std::string path, std::uint32_t lines) {
  auto connection = co_await ssh::get_connection(pool, connection_id);
  std::shared_ptr<ssh::SshChannel> channel = co_await open_stream_channel(*connection);
  // The reply is awaited: a refused exec is a failed open, not a tail that stays silent.
  try {
    // Stoppable: a quiet file's tail would go on on the server after the close, holding its session there.
    co_await channel->request_exec(ssh::stoppable_command(build_tail_command(path, lines)));
  } catch (const ssh::SshError& error) {
    channel->close();
    throw CommandError(fmt::format("Lancement du suivi impossible : {}", error.what()));
  }
  // Drawn only now, so failed opens leave no gap between tail ids.
  const std::string tail_id = fmt::format("tail-{}", registry.tails++);
  auto tail = std::make_shared<RunningTail>(RunningTail{connection_id, channel});
  // Registered before the pump starts: a tail that ended at once would otherwise find no entry to
  // remove and leave a dead one behind.
  registry.insert(tail_id, tail);
  asio::co_spawn(co_await asio::this_coro::executor,
                 tail_pump(std::move(events), &registry, tail_id, channel, connection, tail), asio::detached);
  co_return Json(tail_id);
}

Json tail_close(TailRegistry& registry, const std::string& tail_id) {
  // An unknown or already ended id takes nothing, and the answer is still null.
  if (auto tail = registry.take(tail_id)) end_tail(**tail);
  return nullptr;
}

void close_connection_tails(TailRegistry& registry, const StreamEvents& every_window, const std::string& connection_id) {
  auto taken = registry.take_if([&](const std::string&, const std::shared_ptr<RunningTail>& tail) {
    return tail->connection_id == connection_id;
  });
  for (const auto& [id, tail] : taken) {
    end_tail(*tail);
    if (every_window) every_window("tail:closed", stream_chunk(id, {}));
  }
}

}  // namespace velmar::shell
