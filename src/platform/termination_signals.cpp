#include "platform/termination_signals.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <initializer_list>

namespace velmar::platform {

void quit_main_loop_on_termination_signals() {
  for (int signal_number : {SIGTERM, SIGINT}) {
    // GLib turns the signal into a main-loop event; a repeated signal while
    // the exit runs is absorbed, the exit is bounded anyway.
    g_unix_signal_add(
        signal_number,
        +[](gpointer) -> gboolean {
          if (gtk_main_level() > 0) gtk_main_quit();
          return G_SOURCE_CONTINUE;
        },
        nullptr);
  }
}

}  // namespace velmar::platform
