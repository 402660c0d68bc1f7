#pragma once
// Script runs: launch, output, stop and resize. A normal run has a pseudo-terminal; a rehearsal
// runs without one, in a cron-like clean environment, and is stopped through its pid file.
#include "shell/run_registry.hpp"
#include "shell/script_launch.hpp"
#include "shell/stream_pump.hpp"
#include "ssh/connection_pool.hpp"
#include "ssh/session/ssh_channel.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace velmar::shell {

struct RehearsalStop {
  std::string connection_id;
  std::string pid_file;
};

class RunningScript {
 public:
  std::optional<RehearsalStop> rehearsal;  // only rehearsals have one
  std::shared_ptr<ssh::SshChannel> writer;
};

struct ScriptRequest {
  std::string connection_id;
  std::string root;
  std::string path;
  std::optional<std::string> args;
  bool rehearse = false;
  std::optional<std::string> cron_path;
  ScriptVars vars;
};

// How long a normal run's interrupt has before end-of-file and close follow it.
inline constexpr std::chrono::milliseconds kInterruptGrace{200};

// Answers the run id at once ("run-{n}"); the run's "script:data" and "script:done" go to `events`.
asio::awaitable<Json> script_run(ssh::ConnectionPool& pool, RunRegistry& registry, StreamEvents events,
                                 ScriptRequest request);
// Null in every case; the run's "script:done" comes when its channel ends.
asio::awaitable<Json> script_stop(ssh::ConnectionPool& pool, RunRegistry& registry, std::string run_id);
Json script_resize(RunRegistry& registry, const std::string& run_id, std::uint16_t cols, std::uint16_t rows);

}  // namespace velmar::shell
