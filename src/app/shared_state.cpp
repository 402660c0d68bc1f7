/*
 * Fills the registry with the default-constructed objects that commands and hooks later borrow by
 * type. It has to run before any of them is asked for, because StateRegistry::get throws for a
 * type that was not registered.
 */
#include "app/shared_state.hpp"

#include "app/drag_broker.hpp"
#include "app/focus_order.hpp"
#include "app/remote_clipboard.hpp"
#include "app/window_commands.hpp"
#include "edit/edit_registry.hpp"
#include "ftp/ftp_pool.hpp"
#include "search/search_registry.hpp"
#include "shell/run_registry.hpp"
#include "shell/shell_registry.hpp"
#include "shell/tail_registry.hpp"
#include "ssh/connect_registry.hpp"
#include "ssh/connection_pool.hpp"
#include "ssh/idle_config.hpp"
#include "transfer/transfer_registry.hpp"

namespace velmar::app {

// Call once per registry: manage() throws std::logic_error on a type it already holds. A new
// shared type needs a line here and a kTypeName of its own, which the registry's error texts use.
// The registry owns the objects from here on.
void register_shared_state(StateRegistry& registry) {
  registry.manage(std::make_unique<ssh::ConnectionPool>());
  registry.manage(std::make_unique<ftp::FtpPool>());
  registry.manage(std::make_unique<transfer::TransferRegistry>());
  registry.manage(std::make_unique<ssh::ConnectRegistry>());
  registry.manage(std::make_unique<ssh::IdleConfig>());
  registry.manage(std::make_unique<shell::ShellRegistry>());
  registry.manage(std::make_unique<shell::TailRegistry>());
  registry.manage(std::make_unique<shell::RunRegistry>());
  registry.manage(std::make_unique<search::SearchRegistry>());
  registry.manage(std::make_unique<WindowBoot>());
  registry.manage(std::make_unique<RemoteClipboard>());
  registry.manage(std::make_unique<DragBroker>());
  registry.manage(std::make_unique<FocusOrder>());
  registry.manage(std::make_unique<edit::EditRegistry>());
}

}  // namespace velmar::app
