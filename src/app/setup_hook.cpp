#include "app/setup_hook.hpp"

#include "app/idle_watchdog.hpp"
#include "edit/edit_sessions.hpp"
#include "modules/builtin_modules.hpp"
#include "modules/modules_folder.hpp"
#include "platform/folders.hpp"
#include "runtime/diag.hpp"

namespace velmar::app {

void setup_application(AppServices& app) {
  try {
    const auto folder = modules::modules_dir();
    modules::remove_legacy_modules(folder);
    modules::install_builtin_modules(folder);
  } catch (const std::exception&) {
    // No modules folder: the modules wait for the next start.
  }
  edit::purge_edit_cache(platform::cache_dir());

  AppServices* services = &app;
  // A session broken by a time-out or a failed control connection is lost like a dropped one.
  app.state.get<ftp::FtpPool>().set_lost_listener([services](const std::string& id) {
    runtime::diag("connexion FTP perdue : {}", id);
    services->events.emit_all("connection:lost", Json(id));
  });
  app.runtime.spawn(idle_watchdog(WatchdogTargets{
      app.state.get<ssh::ConnectionPool>(), app.state.get<ftp::FtpPool>(), app.state.get<ssh::IdleConfig>(),
      [services](std::string_view event, const std::string& id) { services->events.emit_all(event, Json(id)); },
      [services](const std::string& id) { close_connection_shells(*services, id); }}));
}

}  // namespace velmar::app
