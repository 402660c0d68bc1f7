// The process entry: assembles the application in its fixed order and hands
// the main thread to the GTK event loop.
#include "app/command_table.hpp"
#include "app/focus_order.hpp"
#include "app/idle_watchdog.hpp"
#include "app/shutdown.hpp"
#include "app/shared_state.hpp"
#include "app/setup_hook.hpp"
#include "config/app_config.hpp"
#include "config/app_context.hpp"
#include "config/build_settings.hpp"
#include "platform/desktop_color_scheme.hpp"
#include "platform/file_dialog.hpp"
#include "platform/password_prompt.hpp"
#include "platform/process_restart.hpp"
#include "platform/startup_probe.hpp"
#include "platform/termination_signals.hpp"
#include "platform/updater/updater_service.hpp"
#include "platform/web_host.hpp"
#include "runtime/diag.hpp"
#include "runtime/runtime.hpp"

#include <gtk/gtk.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>

namespace {

// Carries the result from the building thread to its starter: `context` is filled on success, and
// stays empty with the exception's text in `error` when the build throws.
struct ContextBuild {
  std::optional<velmar::config::AppContext> context;
  std::string error;
};

// The context is built on its own thread with an 8 MiB stack, then joined.
velmar::config::AppContext build_context_on_big_stack() {
  ContextBuild build;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 8u * 1024u * 1024u);
  pthread_t thread;
  // pthread_create returns its error number directly instead of setting errno, so `created` is
  // what gets tested.
  int created = pthread_create(
      &thread, &attributes,
      +[](void* data) -> void* {
        // Points at `build` on the starter's stack, which stays valid because the starter joins
        // this thread before it returns.
        auto* out = static_cast<ContextBuild*>(data);
        // An exception that left the thread's start routine would end the process, so its text is
        // handed back for the starter to print.
        try {
          out->context = velmar::config::build_app_context();
        } catch (const std::exception& error) {
          out->error = error.what();
        }
        return nullptr;
      },
      &build);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    std::exit(101);
  }
  // Once the join returns, the thread has finished writing, so `build` can be read without a lock.
  pthread_join(thread, nullptr);
  if (!build.context) {
    std::fprintf(stderr, "the generated context failed during creation: %s\n", build.error.c_str());
    std::exit(101);
  }
  return *build.context;
}

// Builds everything as locals of this one frame, in dependency order, then runs the GTK loop. It
// leaves through std::exit, which does not unwind the frame, so the destructors of these locals do
// not run; orderly stopping is the job of the `shutdown` lambda.
[[noreturn]] void start_application(int argc, char** argv) {
  bool automation = false;
  // Starts at 1 to skip the program name. The flag is read before the host and the environment
  // switches below, which all take it.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") automation = true;
  }
  velmar::platform::startup_mark("main");
  // Comes before gtk_init_check, which may remove the options it recognises from argc and argv.
  velmar::platform::remember_command_line(argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "error while running velmar: cannot open the display\n");
    std::exit(1);
  }
  velmar::platform::startup_mark("gtk-ready");
  // The desktop's light or dark preference, followed for every view.
  velmar::platform::DesktopColorScheme color_scheme;
  velmar::platform::startup_mark("color-scheme");

  velmar::platform::WebHost host(velmar::platform::HostOptions{automation});
  velmar::platform::startup_mark("web-context");
  velmar::platform::allow_test_password_from_environment(automation);
  velmar::platform::allow_test_dialog_answers_from_environment(automation);
  velmar::runtime::Runtime runtime;
  velmar::config::allow_build_settings_from_environment(automation);
  {
    const auto& built = velmar::config::build_settings();
    // The updater works on the runtime's blocking pool, so the runtime has to exist before this
    // block.
    velmar::platform::UpdaterSettings updater{.endpoint = built.updater_endpoint,
                                              .public_key = built.updater_public_key,
                                              .current_version = std::string(velmar::config::kVersion),
                                              .executable = velmar::platform::executable_path()};
    host.set_updater(std::make_shared<velmar::platform::UpdaterService>(runtime.blocking_pool(), std::move(updater)));
  }
  velmar::platform::startup_mark("updater-ready");
  velmar::app::StateRegistry state;
  velmar::app::register_shared_state(state);
  velmar::app::AppServices services{state, runtime, host, host, host};

  // The listener keeps a reference to `state`, a local that lasts as long as the process since
  // this function never returns.
  host.set_focus_listener(
      [&state](const std::string& label) { state.get<velmar::app::FocusOrder>().focused(label); });
  // Turns a bridge call into a command for ipc_dispatch. The answer comes back through the
  // `respond` callback: an outcome with `ok` set sends true and its value, any other sends false
  // and its error.
  host.set_command_router([&services](velmar::platform::BridgeCall call, std::function<void(bool, velmar::Json)> respond) {
    velmar::app::CommandCall command{std::move(call.name), std::move(call.args), std::move(call.window_label),
                                     [respond = std::move(respond)](velmar::app::CommandOutcome outcome) {
                                       if (outcome.ok) {
                                         respond(true, std::move(outcome.value));
                                       } else {
                                         respond(false, std::move(outcome.error));
                                       }
                                     },
                                     std::move(call.secrets)};
    return velmar::app::ipc_dispatch(services, std::move(command));
  });

  velmar::platform::startup_mark("router-ready");
  // A failed build exits with status 101 here, before the application is set up or a window is
  // opened.
  auto context = build_context_on_big_stack();
  (void)context;
  velmar::platform::startup_mark("context-built");

  velmar::app::setup_application(services);
  velmar::platform::startup_mark("setup-done");

  bool shut_down = false;
  auto shutdown = [&] {
    // Shutdown can be reached through the registered handler and again after gtk_main returns; the
    // exchange lets the first call through and makes later ones return at once.
    if (std::exchange(shut_down, true)) return;
    // Exit handling runs first, while the runtime has not yet been stopped.
    velmar::app::handle_exit(services);
    runtime.stop();
  };
  velmar::platform::set_shutdown_handler(shutdown);
  // Quitting the loop makes gtk_main return below, so closing the last window leads to the same
  // shutdown call as any other normal end.
  host.set_last_window_closed([] { gtk_main_quit(); });
  velmar::platform::quit_main_loop_on_termination_signals();

  try {
    host.open_main_window();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "error while running velmar: %s\n", error.what());
    std::exit(1);
  }
  velmar::platform::startup_mark("main-loop");
  gtk_main();
  shutdown();
  // The handler captures this frame's locals by reference, so it is withdrawn before std::exit
  // starts the process's own teardown.
  velmar::platform::set_shutdown_handler(nullptr);
  std::exit(0);
}

}  // namespace

int main(int argc, char** argv) { start_application(argc, argv); }
