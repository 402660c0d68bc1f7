#pragma once
// One open terminal: an SSH session channel with a pseudo-terminal and a shell, the page's byte
// channel for its output, and the reader that carries one to the other under flow control.
#include "runtime/json_read.hpp"
#include "shell/shell_registry.hpp"
#include "shell/terminal_flow.hpp"
#include "ssh/connection_pool.hpp"
#include "ssh/session/ssh_channel.hpp"

#include <asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velmar::shell {

// Where a stream's output goes (the page's byte channel). Sends may come from any thread;
// releasing the sink ends the stream.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void send(std::string bytes) = 0;
};

// Emits an event to every window; any thread, failures ignored.
using ShellEvents = std::function<void(std::string_view event, const Json& payload)>;

struct TerminalSession {
  std::string connection_id;
  std::shared_ptr<ssh::SshChannel> writer;
  std::shared_ptr<ssh::SshConnection> connection;
  std::shared_ptr<TerminalFlow> flow;
};

// {"id": id, "data": ""}, the payload of "term:closed".
Json stream_closed_payload(const std::string& id);

// Marks the flow closed, wakes its reader, sends EOF and close. The reader announces the end.
void close_terminal(const TerminalSession& terminal);

struct ReaderParts {
  std::string terminal_id;
  std::shared_ptr<ssh::SshChannel> channel;
  std::unique_ptr<OutputSink> output;
  std::shared_ptr<ssh::SshConnection> connection;
  std::shared_ptr<TerminalFlow> flow;
  ShellRegistry* registry = nullptr;
  ShellEvents events;
};

// Carries the channel's output to the sink until the channel ends, then removes its own
// registry entry and emits "term:closed".
asio::awaitable<void> run_terminal_reader(ReaderParts parts);

}  // namespace velmar::shell
