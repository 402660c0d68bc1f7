// Bindings of the commands of remote browsing, reading, writing, creating, renaming and removing.
#include "app/command_table.hpp"

namespace velmar::app {

std::span<const CommandEntry> remote_file_command_entries() { return {}; }

}  // namespace velmar::app
