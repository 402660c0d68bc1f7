#pragma once
// SIGTERM and SIGINT end the program the ordinary way: they quit the main
// loop, so the exit path closes the connections and removes the caches.
namespace velmar::platform {

// Main thread, before the main loop runs.
void quit_main_loop_on_termination_signals();

}  // namespace velmar::platform
