// The shell operations the page calls as "plugin:<group>|<operation>",
// checked against the permission set before anything runs.
#include "config/app_config.hpp"
#include "platform/close_guard.hpp"
#include "platform/file_dialog.hpp"
#include "platform/notifications.hpp"
#include "platform/opener.hpp"
#include "platform/process_restart.hpp"
#include "platform/updater/updater_service.hpp"
#include "platform/web_host.hpp"

#include <fmt/format.h>

#include <atomic>
#include <memory>

namespace velmar::platform {
namespace {

std::string text_arg(const Json& args, const char* key) {
  // The key is tested before it is read because operator[] on a const Json requires it to exist. A
  // value of another type is refused, not converted.
  if (!args.is_object() || !args.contains(key) || !args[key].is_string())
    throw std::runtime_error(fmt::format("argument `{}` manquant", key));
  return args[key].get<std::string>();
}

// A page channel given as "__CHANNEL__:<id>".
std::uint64_t channel_arg(const Json& args, const char* key) {
  std::string text = text_arg(args, key);
  constexpr std::string_view kPrefix = "__CHANNEL__:";
  // The min keeps substr within the text, since a start past the end would throw out_of_range.
  // "__CHANNEL__:42" leaves "42", and a text shorter than the twelve-character prefix leaves
  // nothing.
  std::string_view digits = std::string_view(text).substr(std::min(text.size(), kPrefix.size()));
  // Nineteen digits at most: 9999999999999999999 still fits in 64 bits, so stoull below cannot
  // overflow. Signs and blanks, which stoull would accept, are refused by the digit test.
  if (!text.starts_with(kPrefix) || digits.empty() || digits.size() > 19 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos)
    throw std::runtime_error(fmt::format("argument `{}` invalide : un canal est attendu", key));
  return std::stoull(std::string(digits));
}

}  // namespace

// The name must start with "plugin:", which on_message checks before calling; remove_prefix is
// undefined on a shorter name. An answer may be given before this returns or later from a
// callback, so respond is copied wherever it has to outlive the call.
void WebHost::route_plugin(const BridgeCall& call, std::function<void(bool, Json)> respond) {
  std::string_view name = call.name;
  name.remove_prefix(std::string_view("plugin:").size());
  // "plugin:window|close" gives group "window" and operation "close". Without a bar the whole rest
  // is the group and the operation is empty, and the permission check still decides on that pair.
  auto bar = name.find('|');
  std::string group(name.substr(0, bar));
  std::string operation(bar == std::string_view::npos ? "" : name.substr(bar + 1));
  if (!config::window_may_call_plugin(call.window_label, group, operation)) {
    respond(false, fmt::format("{}.{} not allowed on window {}", group, operation, call.window_label));
    return;
  }
  const Json& args = call.args;
  // Argument checks below report by throwing, and the catch turns the text into a failed answer.
  // If something throws after an answer was given, the second answer is dropped, because the
  // respond made by on_message delivers only the first.
  try {
    if (group == "app" && operation == "version") return respond(true, std::string(config::kVersion));
    if (group == "app" && operation == "identifier") return respond(true, std::string(config::kIdentifier));
    if (group == "app" && operation == "supports_multiple_windows") return respond(true, true);
    // Nothing is registered here; the call is acknowledged so that the page's promise settles.
    if (group == "event" && (operation == "listen" || operation == "unlisten")) return respond(true, nullptr);
    if (group == "event" && operation == "emit") {
      emit_all(text_arg(args, "event"), args.value("payload", Json()));
      return respond(true, nullptr);
    }
    if (group == "event" && operation == "emit_to") {
      // The target comes from the page, unlike the window operations below, which act on the
      // calling window through call.window_label.
      emit_to(text_arg(args, "target"), text_arg(args, "event"), args.value("payload", Json()));
      return respond(true, nullptr);
    }
    if (group == "window" && operation == "set_title") {
      set_title(call.window_label, text_arg(args, "title"));
      return respond(true, nullptr);
    }
    if (group == "window" && operation == "set_close_guard") {
      // Only a real boolean passes; 1 or "true" is refused.
      if (!args.is_object() || !args.contains("held") || !args["held"].is_boolean())
        throw std::runtime_error("argument `held` manquant");
      set_close_held(GTK_WINDOW(window(call.window_label).gtk_window), args["held"].get<bool>());
      return respond(true, nullptr);
    }
    if (group == "window" && operation == "hide_tooltip") {
      // GTK hides a tooltip on a press or a key, not when the page opens a dialog on its own while the pointer
      // rests: the label of what lay under it would stay drawn over the dialog. The view shows tooltips again as
      // soon as the pointer reaches another titled element.
      GtkWidget* view = GTK_WIDGET(window(call.window_label).view);
      gtk_widget_set_has_tooltip(view, FALSE);
      // This has to follow the property change, so that the new query finds tooltips switched off.
      gtk_widget_trigger_tooltip_query(view);
      return respond(true, nullptr);
    }
    if (group == "window" && (operation == "close" || operation == "destroy")) {
      // Both operations share one path; the flag is true for destroy alone.
      close_window(call.window_label, operation == "destroy");
      return respond(true, nullptr);
    }
    if (group == "window" && operation == "title") {
      return respond(true, std::string(gtk_window_get_title(GTK_WINDOW(window(call.window_label).gtk_window))));
    }
    if (group == "opener" && operation == "open_url") {
      std::string url = text_arg(args, "url");
      // The address is judged before the desktop sees it, so a refused scheme launches nothing.
      if (!opener_may_open(url))
        return respond(false, "Ouverture refusée : seuls les liens http, https et mailto peuvent être ouverts.");
      auto failure = open_uri_with_desktop(url);
      // An empty text means success; the file manager and notification calls below follow the same
      // convention.
      return failure.empty() ? respond(true, nullptr) : respond(false, failure);
    }
    if (group == "opener" && operation == "reveal_item_in_dir") {
      auto failure = reveal_in_file_manager(text_arg(args, "path"));
      return failure.empty() ? respond(true, nullptr) : respond(false, failure);
    }
    if (group == "notification" && (operation == "is_permission_granted")) return respond(true, true);
    if (group == "notification" && (operation == "request_permission" || operation == "permission_state"))
      return respond(true, "granted");
    if (group == "notification" && (operation == "notify" || operation == "show")) {
      // Both {options: {title, body}} and a flat {title, body} are accepted. The title is
      // required, while a missing or non-text body becomes an empty one.
      const Json& options = args.contains("options") ? args["options"] : args;
      auto failure = show_notification(text_arg(options, "title"),
                                       options.contains("body") && options["body"].is_string()
                                           ? options["body"].get<std::string>()
                                           : std::string());
      return failure.empty() ? respond(true, nullptr) : respond(false, failure);
    }
    if (group == "dialog" && operation == "open") {
      const Json& options = args.contains("options") ? args["options"] : args;
      // The answer is given by the callback with the dialog's result, so this branch returns
      // without answering.
      open_file_dialog(GTK_WINDOW(window(call.window_label).gtk_window), options,
                       [respond](Json result) { respond(true, std::move(result)); });
      return;
    }
    if (group == "updater" && (operation == "check" || operation == "download_and_install")) {
      if (!updater_) return respond(false, "mises à jour indisponibles dans ce programme");
      if (operation == "check") return updater_->check(respond);
      // Unsigned means that a negative or fractional rid is refused before the conversion.
      if (!args.is_object() || !args.contains("rid") || !args["rid"].is_number_unsigned())
        throw std::runtime_error("argument `rid` manquant");
      auto rid = args["rid"].get<std::uint64_t>();
      auto channel = channel_arg(args, "onEvent");
      // Both callbacks share this counter because the page orders packets by index. After three
      // events numbered 0, 1 and 2, the end marker takes 3. The atomic keeps numbers unique even
      // if callbacks run on different threads.
      auto next = std::make_shared<std::atomic<std::uint64_t>>(0);
      // The callbacks hold their own copy of the label, since call is a reference that may be gone
      // when they run.
      std::string label = call.window_label;
      auto on_event = [this, label, channel, next](const Json& event) {
        send_channel(label, channel, next->fetch_add(1), Json{{"message", event}});
      };
      // The channel ends before the answer, so the page has every event once the call settles.
      updater_->download_and_install(rid, on_event, [this, label, channel, next, respond](bool ok, Json value) {
        end_channel(label, channel, next->fetch_add(1));
        respond(ok, std::move(value));
      });
      return;
    }
    if (group == "process" && operation == "restart") {
      // Answered before the request, as a process that is ending could no longer settle the page's
      // call.
      respond(true, nullptr);
      request_process_restart();
      return;
    }
    if (group == "process" && operation == "exit") {
      // Checked before answering: the call gets one answer, and a bad code exits nothing.
      int code = 0;
      // Without a code the exit status stays 0.
      if (args.is_object() && args.contains("code")) {
        const Json& given = args["code"];
        // The range is tested on 64 bits before narrowing to int: 256 is refused, and
        // 18446744073709551615 reads as -1 and is refused too. 3.0 fails the integer test.
        if (!given.is_number_integer() || given.get<std::int64_t>() < 0 || given.get<std::int64_t>() > 255)
          throw std::runtime_error("argument `code` invalide : un entier de 0 à 255 est attendu");
        code = given.get<int>();
      }
      respond(true, nullptr);
      request_process_exit(code);
      return;
    }
  } catch (const std::exception& error) {
    return respond(false, error.what());
  }
  // Reached when the pair was permitted but matches no branch above, since each branch that
  // handles a call returns.
  respond(false, fmt::format("Command {} not found", call.name));
}

}  // namespace velmar::platform
