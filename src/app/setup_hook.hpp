#pragma once
// What the program does once at start, on the main thread, before any page can ask for anything.
#include "app/app_services.hpp"

namespace velmar::app {

// Tidies the user's folders (the legacy module goes, the built-in monitor is installed or upgraded, the
// edit copies a crash left behind go) and starts the idle watchdog. Never fails and reports nothing: a step
// that cannot be done is skipped and tried again at the next start.
void setup_application(AppServices& app);

}  // namespace velmar::app
