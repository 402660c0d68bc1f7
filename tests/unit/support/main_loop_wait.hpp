#pragma once
// Runs the GTK main loop until a condition holds, for tests with real windows.
#include <glib.h>

#include <chrono>

namespace velmar::test_support {

// False when `limit` passed first.
template <class Done>
bool run_main_loop_until(Done done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

}  // namespace velmar::test_support
