#pragma once
// Where a transfer's progress goes: "transfer:progress" to the window whose command started it, whatever the
// protocol.
#include "app/command_table.hpp"
#include "transfer/transfer_progress.hpp"

namespace velmar::app {

transfer::ProgressSink window_progress(const CommandContext& context);

}  // namespace velmar::app
