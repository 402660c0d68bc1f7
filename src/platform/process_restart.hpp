#pragma once
#include <filesystem>
#include <functional>

namespace velmar::platform {

// The program's own shutdown, run before the process exits or restarts.
void set_shutdown_handler(std::function<void()> handler);
// Shuts down, then runs the program at its start path with the same arguments (an update installed meanwhile).
void request_process_restart();
void request_process_exit(int code);
// Also resolves the program's own path, the one a restart runs.
void remember_command_line(int argc, char** argv);
// The program's path as resolved at start; empty when it could not be read.
const std::filesystem::path& executable_path();

}  // namespace velmar::platform
