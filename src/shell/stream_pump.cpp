/*
 * Moves a channel's output to the page as base64 events. pump_channel reads messages one at a
 * time, lets the coalescer gather their bytes and sends each finished chunk through flush_output,
 * then returns the exit status once the channel ends. It emits data only; announcing the end is
 * left to its caller.
 */
#include "shell/stream_pump.hpp"

#include "runtime/command_error.hpp"
#include "shell/output_coalescer.hpp"

#include <fmt/format.h>

#include <openssl/evp.h>

namespace velmar::shell {

std::string stream_base64(std::string_view bytes) {
  // Four characters for each started group of three bytes: 5 bytes give 4 * (7 / 3) = 8.
  // EVP_EncodeBlock also writes a closing NUL, which lands on the string's own terminator.
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(written));
  return text;
}

Json stream_chunk(const std::string& id, std::string_view bytes) {
  Json payload = Json::object();
  payload["id"] = id;
  payload["data"] = stream_base64(bytes);
  return payload;
}

void flush_output(const StreamEvents& emit, std::string_view event, const std::string& id, std::string pending) {
  // Without an emitter the bytes are dropped, yet the pump still drains the channel.
  if (pending.empty() || !emit) return;
  emit(event, stream_chunk(id, pending));
}

asio::awaitable<std::shared_ptr<ssh::SshChannel>> open_stream_channel(ssh::SshConnection& connection) {
  try {
    connection.touch();
    co_return co_await connection.session().open_channel();
  } catch (const ssh::SshError& error) {
    throw CommandError(fmt::format("Ouverture du canal impossible : {}", error.what()));
  }
}

asio::awaitable<PumpOutcome> pump_channel(ssh::SshChannel& channel, const StreamEvents& emit, std::string_view event,
                                          const std::string& id, const std::function<void()>& on_data) {
  PumpOutcome outcome;
  OutputCoalescer buffer;
  for (;;) {
    std::optional<ssh::ChannelEvent> message;
    // Held bytes limit the wait to what is left of their delay; a deadline already past gives a
    // wait of zero, not a negative one. A timeout sends them and starts over.
    if (auto due = buffer.due()) {
      auto left = *due - OutputCoalescer::Clock::now();
      message = co_await channel.next_event_within(left > left.zero() ? left : left.zero());
      if (!message) {
        flush_output(emit, event, id, buffer.take_all());
        continue;
      }
    } else {
      message = co_await channel.next_event();
    }
    switch (message->kind) {
      case ssh::ChannelEvent::Data:
      case ssh::ChannelEvent::ExtendedData:
        if (on_data) on_data();
        if (auto chunk = buffer.add(message->bytes, OutputCoalescer::Clock::now())) {
          flush_output(emit, event, id, std::move(*chunk));
        }
        break;
      // Does not end the loop: output may still follow the status, and a later status replaces
      // this one.
      case ssh::ChannelEvent::ExitStatus:
        outcome.exit_code = static_cast<std::uint32_t>(message->exit_status);
        break;
      case ssh::ChannelEvent::Close:
      case ssh::ChannelEvent::SessionEnded:
        flush_output(emit, event, id, buffer.take_all());
        co_return outcome;
      default:
        break;
    }
  }
}

}  // namespace velmar::shell
