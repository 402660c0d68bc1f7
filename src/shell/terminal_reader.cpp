#include "shell/output_coalescer.hpp"
#include "shell/terminal_session.hpp"

#include <asio/this_coro.hpp>

#include <cstdio>
#include <cstdlib>

namespace velmar::shell {

namespace {

constexpr auto kGateRetest = std::chrono::milliseconds(250);

}  // namespace

Json stream_closed_payload(const std::string& id) {
  Json payload = Json::object();
  payload["id"] = id;
  payload["data"] = "";
  return payload;
}

void close_terminal(const TerminalSession& terminal) {
  terminal.flow->closed = true;
  terminal.flow->wake();
  terminal.writer->send_eof();
  terminal.writer->close();
}

asio::awaitable<void> run_terminal_reader(ReaderParts parts) {
  auto executor = co_await asio::this_coro::executor;
  TerminalFlow& flow = *parts.flow;
  OutputCoalescer buffer;
  // Reading nothing while gated leaves the bytes with the channel, whose bounded queue then holds
  // the server back.
  auto gate = [&]() -> asio::awaitable<void> {
    if (flow.unacked.load() <= kGateAbove) co_return;
    while (!flow.closed.load() && flow.unacked.load() > kResumeAt) {
      co_await flow.wait_wake(executor, kGateRetest);
    }
  };
  // A chunk can hold more than one piece (bytes libssh kept come back at once): it goes in pieces
  // of at most kChunkAbove, each behind the gate, so no more than one piece passes the gate's mark.
  // The last one at the end is not held: a page that went away must not keep the close waiting.
  auto flush = [&](std::string chunk, bool gated = true) -> asio::awaitable<void> {
    for (std::size_t at = 0; at < chunk.size(); at += OutputCoalescer::kChunkAbove) {
      if (gated) co_await gate();
      std::string piece = chunk.substr(at, OutputCoalescer::kChunkAbove);
      // Counted before it leaves, so an early acknowledgement finds it.
      auto now = flow.unacked += piece.size();
      if (now > flow.peak.load()) flow.peak = now;
      parts.output->send(std::move(piece));
    }
  };

  for (;;) {
    co_await gate();
    std::optional<ssh::ChannelEvent> event;
    if (auto due = buffer.due()) {
      auto left = *due - OutputCoalescer::Clock::now();
      event = co_await parts.channel->next_event_within(left > left.zero() ? left : left.zero());
      if (!event) {
        co_await flush(buffer.take_all());
        continue;
      }
    } else {
      event = co_await parts.channel->next_event();
    }
    if (event->kind == ssh::ChannelEvent::Data || event->kind == ssh::ChannelEvent::ExtendedData) {
      parts.connection->touch();
      if (auto chunk = buffer.add(event->bytes, OutputCoalescer::Clock::now())) co_await flush(std::move(*chunk));
      continue;
    }
    if (event->kind == ssh::ChannelEvent::Close || event->kind == ssh::ChannelEvent::SessionEnded) break;
  }

  co_await flush(buffer.take_all(), false);
  auto own = parts.flow;
  parts.registry->take_if([&](const std::string& id, const std::shared_ptr<TerminalSession>& terminal) {
    return id == parts.terminal_id && terminal->flow == own;
  });
  // bench/terminal_flood.sh reads the gate's high mark here.
  if (std::getenv("VELMAR_TERMINAL_PROBE") != nullptr) {
    std::fprintf(stderr, "terminal %s: peak unacknowledged %llu bytes\n", parts.terminal_id.c_str(),
                 static_cast<unsigned long long>(flow.peak.load()));
  }
  if (parts.events) parts.events("term:closed", stream_closed_payload(parts.terminal_id));
  parts.output.reset();  // the end marker
}

}  // namespace velmar::shell
