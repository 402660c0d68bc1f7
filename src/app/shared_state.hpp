#pragma once
#include "app/state_registry.hpp"

namespace velmar::app {

// Registers the fourteen shared state objects, in their fixed order.
void register_shared_state(StateRegistry& registry);

}  // namespace velmar::app
