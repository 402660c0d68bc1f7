/*
 * Shows one desktop notification through libnotify, initialising the library when it is not yet
 * initialised and leaving it so for later calls.
 */
#include "platform/notifications.hpp"

#include "config/app_config.hpp"

#include <libnotify/notify.h>

namespace velmar::platform {

std::string show_notification(const std::string& title, const std::string& body) {
  if (!notify_is_initted() && !notify_init(std::string(config::kProductName).c_str())) return "notifications indisponibles";
  // An empty body is passed as null, so the notification has a title alone.
  NotifyNotification* note = notify_notification_new(title.c_str(), body.empty() ? nullptr : body.c_str(), nullptr);
  GError* error = nullptr;
  bool shown = notify_notification_show(note, &error);
  g_object_unref(note);
  if (shown) return "";
  std::string message = error ? error->message : "notification refusée";
  if (error) g_error_free(error);
  return message;
}

}  // namespace velmar::platform
