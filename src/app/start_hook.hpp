#pragma once
// What the program does once at start, before any window opens.
namespace velmar::app {

// No edit copy outlives its process: whatever a crash left in the cache goes.
void handle_start();

}  // namespace velmar::app
