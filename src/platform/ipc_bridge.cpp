// The command bridge: one script-message handler with reply per view. Every
// answer is an envelope {ok, value} or {ok: false, error} so that the page's
// promise always resolves and the error text arrives unchanged.
#include "config/app_config.hpp"
#include "platform/web_host.hpp"
#include "runtime/diag.hpp"

#include <fmt/format.h>

namespace velmar::platform {
namespace {

struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

void answer(PendingReply pending, bool ok, const Json& value) {
  Json envelope = ok ? Json{{"ok", true}, {"value", value}} : Json{{"ok", false}, {"error", value}};
  std::string text = envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
  // As text: an object crossing to the web process loses its member order.
  JSCValue* result = jsc_value_new_string(pending.context, text.c_str());
  webkit_script_message_reply_return_value(pending.reply, result);
  g_object_unref(result);
  webkit_script_message_reply_unref(pending.reply);
  g_object_unref(pending.context);
}

}  // namespace

void WebHost::on_message(const std::string& label, WebKitWebView* view, JSCValue* message,
                         WebKitScriptMessageReply* reply) {
  PendingReply pending{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))};

  // Only our own page may call; the view's document decides, not the message.
  const char* uri = webkit_web_view_get_uri(view);
  if (uri == nullptr || !config::is_own_origin(uri)) {
    runtime::diag("appel refusé depuis {}", uri ? uri : "(inconnu)");
    answer(pending, false, "origine refusée");
    return;
  }

  BridgeCall call;
  call.window_label = label;
  try {
    char* text = jsc_value_to_json(message, 0);
    Json parsed = Json::parse(text ? text : "null");
    g_free(text);
    if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string())
      throw std::runtime_error("appel mal formé");
    call.name = parsed["cmd"].get<std::string>();
    call.args = parsed.contains("args") ? parsed["args"] : Json::object();
  } catch (const std::exception& error) {
    answer(pending, false, fmt::format("appel mal formé : {}", error.what()));
    return;
  }

  // Answers may come from any thread; they are delivered on the main thread.
  auto respond = [this, pending](bool ok, Json value) {
    post([pending, ok, value = std::move(value)] { answer(pending, ok, value); });
  };

  if (call.name.rfind("plugin:", 0) == 0) {
    route_plugin(call, respond);
    return;
  }
  std::string name = call.name;
  if (!router_ || !router_(std::move(call), respond)) respond(false, fmt::format("Command {} not found", name));
}

}  // namespace velmar::platform
