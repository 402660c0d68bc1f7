/*
 * Binds command names to the code that runs them and finds a binding by name. The table here
 * covers the core, local files and profiles; command_entries joins it with the other areas' tables
 * into one list, which find_command searches. An entry has either a direct handler in second place
 * or nullptr there and another handler in third. The local file handlers of the second kind are
 * coroutines that read their arguments, wrap the work in a LocalJob and await run_local_work.
 */
#include "app/command_table.hpp"

#include "app/core_commands.hpp"
#include "app/drag_broker.hpp"
#include "app/local_work.hpp"
#include "app/remote_clipboard.hpp"
#include "app/window_commands.hpp"
#include "local/local_commands.hpp"
#include "profiles/profile_commands.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace velmar::app {
namespace {

using A = const CommandArgs&;
using C = CommandContext&;


// One entry per command; the argument keys are the page's camelCase names,
// read in order into locals so the first bad argument is the one reported.
const CommandEntry kCommands[] = {
    // Application core and windows
    {"clip_set", clip_set},
    {"clip_get", clip_get},
    {"clip_clear", clip_clear},
    {"drag_feed", drag_feed},
    {"cursor_client_point", cursor_client_point},
    {"sftp_transfer_cancel", sftp_transfer_cancel},
    {"window_open", nullptr, window_open},
    {"window_boot_profile", window_boot_profile},
    {"system_os_label", system_os_label},
    {"set_dock_icon", nullptr, set_dock_icon},

    // Local files
    {"local_home_dir", [](A, C) { return local::local_home_dir(); }},
    {"local_export_config",
     [](A a, C) {
       auto file_name = a.required<std::string>("fileName");
       auto contents = a.required<std::string>("contents");
       return local::local_export_config(file_name, contents);
     }},
    {"local_list_dir", [](A a, C) { return local::local_list_dir(a.local_path("path")); }},
    {"local_stat", [](A a, C) { return local::local_stat(a.local_path("path")); }},
    {"local_read_text",
     [](A a, C) {
       auto path = a.local_path("path");
       auto max_bytes = a.required<std::uint64_t>("maxBytes");
       return local::local_read_text(path, max_bytes);
     }},
    // Up to 20 MiB read and encoded: on the pool for blocking jobs, not the main thread.
    {"local_read_base64", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       // Arguments and context come by value here, not by reference as in the direct handlers: the
       // coroutine's frame then owns them across the suspension, whatever the caller does with its
       // own.
       auto path = a.local_path("path");
       // The job captures its own copy of the path, so it does not lean on this coroutine's locals
       // while it runs elsewhere. The watch goes unused, as this read reports no progress.
       LocalJob job = [path](const local::LocalWatch&) { return local::local_read_base64(path); };
       auto reading = run_local_work(std::move(c), std::nullopt, std::move(job));
       // An asio awaitable can only be moved, so a named one needs std::move to be awaited.
       co_return co_await std::move(reading);
     }},
    {"local_mkdir", [](A a, C) { return local::local_mkdir(a.local_path("path")); }},
    {"local_create_file", [](A a, C) { return local::local_create_file(a.local_path("path")); }},
    {"local_remove",
     [](A a, C) {
       auto path = a.local_path("path");
       auto is_dir = a.required<bool>("isDir");
       return local::local_remove(path, is_dir);
     }},
    // A large tree takes long: off the main thread, on the pool for blocking jobs, with progress when asked.
    {"local_remove_all", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto path = a.local_path("path");
       // Absent or null gives nullopt, which asks run_local_work for no progress, as in
       // local_read_base64.
       auto progress_id = a.optional<std::string>("progressId");
       // Named steps: GCC 12 frees a lambda built inside a co_await expression twice.
       LocalJob job = [path](const local::LocalWatch& watch) { return local::local_remove_all(path, watch); };
       auto removing = run_local_work(std::move(c), std::move(progress_id), std::move(job));
       co_return co_await std::move(removing);
     }},
    {"local_rename",
     [](A a, C) {
       auto from = a.local_path("from");
       auto to = a.local_path("to");
       // Absent or null means false, so replacing a target has to be asked for. A value that does
       // not read as a bool is still an argument error, not a silent false.
       auto overwrite = a.optional<bool>("overwrite").value_or(false);
       return local::local_rename(from, to, overwrite);
     }},
    {"local_copy", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto from = a.local_path("from");
       auto to = a.local_path("to");
       auto overwrite = a.optional<bool>("overwrite").value_or(false);
       auto progress_id = a.optional<std::string>("progressId");
       LocalJob job = [from, to, overwrite](const local::LocalWatch& watch) {
         return local::local_copy(from, to, overwrite, watch);
       };
       auto copying = run_local_work(std::move(c), std::move(progress_id), std::move(job));
       co_return co_await std::move(copying);
     }},

    // Connection profiles
    {"profiles_list", [](A, C) { return profiles::profiles_list(); }},
    {"profiles_set_aside", [](A, C) { return profiles::profiles_set_aside_answer(); }},
    {"profile_save",
     [](A a, C) {
       auto profile = a.required<profiles::Profile>("profile");
       // Served by the SecretText specialisation of optional, so the text comes from the wiped
       // holder first. Absent or null gives nullopt.
       auto secret = a.optional<runtime::SecretText>("secret");
       auto migrate_secret_from = a.optional<std::string>("migrateSecretFrom");
       return profiles::profile_save(std::move(profile), std::move(secret), migrate_secret_from);
     }},
    {"profile_delete", [](A a, C) { return profiles::profile_delete(a.required<std::string>("id")); }},

};

}  // namespace

std::span<const CommandEntry> core_command_entries() { return kCommands; }

std::span<const CommandEntry> command_entries() {
  // Each area's bindings live in a file of their own (commands_<area>.cpp).
  static const std::vector<CommandEntry> all = [] {
    // Runs once, on the first call; a function-local static is initialised under a lock, so
    // concurrent first calls get the same finished list.
    std::vector<CommandEntry> entries;
    // The order matters if two areas use one name: find_command stops at the first match, so the
    // core entry would win over a later one. A new area has to be added here to be found.
    for (auto area : {core_command_entries(), ssh_command_entries(), ftp_command_entries(), remote_file_command_entries(),
                      remote_admin_command_entries(), transfer_command_entries(), shell_command_entries(),
                      search_command_entries(), git_command_entries(), edit_command_entries(),
                      module_command_entries(), report_command_entries()}) {
      entries.insert(entries.end(), area.begin(), area.end());
    }
    return entries;
  }();
  // The span points into the static vector, which is const and never grows after its construction,
  // so spans and entry pointers taken from it stay valid.
  return all;
}

const CommandEntry* find_command(std::string_view name) {
  auto entries = command_entries();
  auto found = std::find_if(entries.begin(), entries.end(),
                            [name](const CommandEntry& entry) { return entry.name == name; });
  // An unknown name gives nullptr, which the caller must check. Names are compared exactly, case
  // included.
  return found == entries.end() ? nullptr : &*found;
}

}  // namespace velmar::app
