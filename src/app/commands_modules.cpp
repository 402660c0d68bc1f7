// Bindings of the user modules' commands; all synchronous, on the main thread.
#include "app/command_table.hpp"
#include "modules/modules_folder.hpp"
#include "modules/modules_list.hpp"
#include "platform/opener.hpp"

namespace velmar::app {

namespace {

using A = const CommandArgs&;
using C = CommandContext&;

// Entries name only the second member, the sync handler, so async stays null and is_sync() is
// true. A slow handler holds up the main thread. Lambdas without a written return type must return
// exactly Json to convert to SyncHandler.
const CommandEntry kCommands[] = {
    {"modules_list", [](A, C) { return modules::modules_list(); }},
    {"module_set_enabled",
     [](A a, C) {
       // Separate statements read the slug before the flag, so the order of the checks is fixed.
       auto slug = a.required<std::string>("slug");
       auto enabled = a.required<bool>("enabled");
       return modules::module_set_enabled(slug, enabled);
     }},
    {"modules_open_folder", [](A, C) { return modules::modules_open_folder(platform::open_folder_with_desktop); }},
    {"module_delete", [](A a, C) { return modules::module_delete(a.required<std::string>("slug")); }},
    {"module_read_file",
     [](A a, C) {
       auto slug = a.required<std::string>("slug");
       auto file = a.required<std::string>("file");
       return modules::module_read_file(slug, file);
     }},
};

}  // namespace

// The span refers to static storage and owns nothing.
std::span<const CommandEntry> module_command_entries() { return kCommands; }

}  // namespace velmar::app
