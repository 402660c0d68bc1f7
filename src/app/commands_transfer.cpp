// Bindings of the commands of transfers and digests.
#include "app/command_table.hpp"

namespace velmar::app {

std::span<const CommandEntry> transfer_command_entries() { return {}; }

}  // namespace velmar::app
