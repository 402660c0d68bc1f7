#include "shell/output_coalescer.hpp"
#include "shell/terminal_session.hpp"

#include <asio/this_coro.hpp>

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
  auto flush = [&](std::string chunk) {
    if (chunk.empty()) return;
    flow.unacked += chunk.size();  // counted before it leaves, so an early acknowledgement finds it
    parts.output->send(std::move(chunk));
  };

  for (;;) {
    if (flow.unacked.load() > kGateAbove) {
      // Reading nothing here leaves the bytes with the channel, whose bounded queue then holds
      // the server back.
      while (!flow.closed.load() && flow.unacked.load() > kResumeAt) {
        co_await flow.wait_wake(executor, kGateRetest);
      }
    }
    std::optional<ssh::ChannelEvent> event;
    if (auto due = buffer.due()) {
      auto left = *due - OutputCoalescer::Clock::now();
      event = co_await parts.channel->next_event_within(left > left.zero() ? left : left.zero());
      if (!event) {
        flush(buffer.take_all());
        continue;
      }
    } else {
      event = co_await parts.channel->next_event();
    }
    if (event->kind == ssh::ChannelEvent::Data || event->kind == ssh::ChannelEvent::ExtendedData) {
      parts.connection->touch();
      if (auto chunk = buffer.add(event->bytes, OutputCoalescer::Clock::now())) flush(std::move(*chunk));
      continue;
    }
    if (event->kind == ssh::ChannelEvent::Close || event->kind == ssh::ChannelEvent::SessionEnded) break;
  }

  flush(buffer.take_all());
  auto own = parts.flow;
  parts.registry->take_if([&](const std::string& id, const std::shared_ptr<TerminalSession>& terminal) {
    return id == parts.terminal_id && terminal->flow == own;
  });
  if (parts.events) parts.events("term:closed", stream_closed_payload(parts.terminal_id));
  parts.output.reset();  // the end marker
}

}  // namespace velmar::shell
