#pragma once
// The output of script runs and live tails: base64 chunks as "{id, data}" events, coalesced
// like the terminal's (16 ms without a message, more than 65,535 bytes, the end).
#include "runtime/json_read.hpp"
#include "ssh/session/ssh_channel.hpp"
#include "ssh/ssh_connection.hpp"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::shell {

// Emits one event to the window the stream belongs to; any thread, failures ignored.
using StreamEvents = std::function<void(std::string_view event, const Json& payload)>;

// Standard base64 with padding, no line breaks.
std::string stream_base64(std::string_view bytes);
// {"id": id, "data": base64 of bytes}; empty bytes give "".
Json stream_chunk(const std::string& id, std::string_view bytes);
// Sends `pending` as one event when it holds anything, and empties it.
void flush_output(const StreamEvents& emit, std::string_view event, const std::string& id, std::string pending);

// A new session channel for a run or a tail, counted as use of the connection; a refusal is
// "Ouverture du canal impossible : {}".
asio::awaitable<std::shared_ptr<ssh::SshChannel>> open_stream_channel(ssh::SshConnection& connection);

struct PumpOutcome {
  std::optional<std::uint32_t> exit_code;  // the last exit status, if any came
};

// Carries the channel's output as `event` chunks until the channel closes or the session ends.
// `on_data` runs at each data message (a tail counts it as use of the connection).
asio::awaitable<PumpOutcome> pump_channel(ssh::SshChannel& channel, const StreamEvents& emit, std::string_view event,
                                          const std::string& id, const std::function<void()>& on_data = {});

}  // namespace velmar::shell
