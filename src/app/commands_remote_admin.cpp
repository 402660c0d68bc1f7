// Bindings of the commands of server-side copy and permissions, sudo, the remote trash, disk usage and the system snapshot.
#include "app/command_table.hpp"

namespace velmar::app {

std::span<const CommandEntry> remote_admin_command_entries() { return {}; }

}  // namespace velmar::app
