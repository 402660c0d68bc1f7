/*
 * Ends or replaces the running process from the GTK event loop, after the registered shutdown
 * handler has run. remember_command_line has to be called early, since it stores the arguments and
 * program path that a restart later uses. The state sits in function-local statics, which are
 * constructed on first use.
 */
#include "platform/process_restart.hpp"

#include "runtime/diag.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace velmar::platform {
namespace {

std::function<void()>& shutdown_handler() {
  static std::function<void()> handler;
  return handler;
}

std::vector<std::string>& command_line() {
  static std::vector<std::string> args;
  return args;
}

std::filesystem::path& start_executable() {
  static std::filesystem::path path;
  return path;
}

void run_shutdown() {
  // The handler is emptied before it runs, so a second exit or restart request, or a nested call,
  // does not run it again.
  if (auto& handler = shutdown_handler()) std::exchange(handler, nullptr)();
}

}  // namespace

void set_shutdown_handler(std::function<void()> handler) { shutdown_handler() = std::move(handler); }

void remember_command_line(int argc, char** argv) {
  command_line().assign(argv, argv + argc);
  // Resolved now: once an update has been renamed over the program, /proc/self/exe names the old, deleted file.
  std::error_code error;
  // A failure is not thrown; it leaves the path empty, and the restart then falls back to
  // /proc/self/exe.
  start_executable() = std::filesystem::read_symlink("/proc/self/exe", error);
}

const std::filesystem::path& executable_path() { return start_executable(); }

void request_process_restart() {
  // Let the answer reach the page first, then restart from the event loop.
  g_idle_add(+[](gpointer) -> gboolean {
    run_shutdown();
    std::vector<char*> argv;
    // The pointers refer to the stored strings, which are static and so still valid at execv.
    for (auto& arg : command_line()) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const auto& path = start_executable();
    // execv returns only on failure. Shutdown has already run by then, so the process cannot carry
    // on and exits with 1.
    execv(path.empty() ? "/proc/self/exe" : path.c_str(), argv.data());
    runtime::diag("redémarrage impossible : {}", std::strerror(errno));
    std::_Exit(1);
  }, nullptr);
}

void request_process_exit(int code) {
  // A lambda without captures cannot carry the code, hence the static. A second request before the
  // loop is idle replaces it.
  static int exit_code = 0;
  exit_code = code;
  g_idle_add(+[](gpointer) -> gboolean {
    run_shutdown();
    // _Exit skips static destructors and atexit handlers, so cleanup has to happen in the shutdown
    // handler.
    std::_Exit(exit_code);
  }, nullptr);
}

}  // namespace velmar::platform
