#pragma once
// The command table: every command name the page may call, bound to its
// handler, answered at once on the main thread (synchronous commands) or as a
// task on the runtime (asynchronous ones).
#include "app/app_services.hpp"
#include "app/command_args.hpp"

#include <asio/awaitable.hpp>

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace velmar::app {

struct CommandOutcome {
  bool ok = true;
  Json value;         // when ok
  std::string error;  // when not ok
};

// Sends the one answer of a call; callable from any thread.
using Responder = std::function<void(CommandOutcome)>;

struct CommandCall {
  std::string name;
  Json args;
  std::string window_label;
  Responder respond;
  runtime::SecretArgs secrets;  // the secret arguments, already out of `args`
};

using SyncHandler = Json (*)(const CommandArgs&, CommandContext&);
using AsyncHandler = asio::awaitable<Json> (*)(CommandArgs, CommandContext);

struct CommandEntry {
  std::string_view name;
  SyncHandler sync = nullptr;
  AsyncHandler async = nullptr;
  bool is_sync() const { return sync != nullptr; }
};

// All commands of the program, gathered from each area's bindings.
std::span<const CommandEntry> command_entries();
std::span<const CommandEntry> core_command_entries();
std::span<const CommandEntry> ssh_command_entries();            // commands_ssh.cpp
std::span<const CommandEntry> ftp_command_entries();            // commands_ftp.cpp
std::span<const CommandEntry> remote_file_command_entries();    // commands_remote_files.cpp
std::span<const CommandEntry> remote_admin_command_entries();   // commands_remote_admin.cpp
std::span<const CommandEntry> transfer_command_entries();       // commands_transfer.cpp
std::span<const CommandEntry> shell_command_entries();          // commands_shell.cpp
std::span<const CommandEntry> search_command_entries();         // commands_search.cpp
std::span<const CommandEntry> git_command_entries();            // commands_git.cpp
std::span<const CommandEntry> edit_command_entries();           // commands_edit.cpp
std::span<const CommandEntry> module_command_entries();         // commands_modules.cpp
std::span<const CommandEntry> report_command_entries();         // commands_report.cpp
const CommandEntry* find_command(std::string_view name);

// Runs on the main thread. Answers false, without answering the call, when
// the name is not a command; the host then rejects it with "Command {} not found".
bool ipc_dispatch(AppServices& app, CommandCall call);

}  // namespace velmar::app
