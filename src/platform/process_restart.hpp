#pragma once
#include <functional>

namespace velmar::platform {

// The program's own shutdown, run before the process exits or restarts.
void set_shutdown_handler(std::function<void()> handler);
// Shuts down, then replaces the process with a fresh copy of itself.
void request_process_restart();
void request_process_exit(int code);
void remember_command_line(int argc, char** argv);

}  // namespace velmar::platform
