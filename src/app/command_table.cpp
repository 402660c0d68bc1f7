#include "app/command_table.hpp"

#include "app/core_commands.hpp"
#include "app/drag_broker.hpp"
#include "app/remote_clipboard.hpp"
#include "app/window_commands.hpp"
#include "local/local_commands.hpp"

#include <algorithm>
#include <array>

namespace velmar::app {
namespace {

using A = const CommandArgs&;
using C = CommandContext&;

// One line per command; the argument keys are the page's camelCase names.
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
       return local::local_export_config(a.required<std::string>("fileName"), a.required<std::string>("contents"));
     }},
    {"local_list_dir", [](A a, C) { return local::local_list_dir(a.required<std::string>("path")); }},
    {"local_stat", [](A a, C) { return local::local_stat(a.required<std::string>("path")); }},
    {"local_read_text",
     [](A a, C) {
       return local::local_read_text(a.required<std::string>("path"), a.required<std::uint64_t>("maxBytes"));
     }},
    {"local_mkdir", [](A a, C) { return local::local_mkdir(a.required<std::string>("path")); }},
    {"local_create_file", [](A a, C) { return local::local_create_file(a.required<std::string>("path")); }},
    {"local_remove",
     [](A a, C) { return local::local_remove(a.required<std::string>("path"), a.required<bool>("isDir")); }},
    {"local_remove_all", [](A a, C) { return local::local_remove_all(a.required<std::string>("path")); }},
    {"local_rename",
     [](A a, C) { return local::local_rename(a.required<std::string>("from"), a.required<std::string>("to")); }},
    {"local_copy",
     [](A a, C) { return local::local_copy(a.required<std::string>("from"), a.required<std::string>("to")); }},
};

}  // namespace

std::span<const CommandEntry> command_entries() { return kCommands; }

const CommandEntry* find_command(std::string_view name) {
  auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                            [name](const CommandEntry& entry) { return entry.name == name; });
  return found == std::end(kCommands) ? nullptr : &*found;
}

}  // namespace velmar::app
