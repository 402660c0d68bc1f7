// The command bridge: one script-message handler with reply per view. Every
// answer is an envelope {ok, value} or {ok: false, error} so that the page's
// promise always resolves and the error text arrives unchanged.
//
// Only the top-level document of our own page may call. The page's frame is
// told apart by a token that a script injected into the top frame alone adds
// to each message: nested frames have a handler of their own, without it.
#include "config/app_config.hpp"
#include "platform/bridge_message.hpp"
#include "platform/bridge_reply.hpp"
#include "platform/web_host.hpp"
#include "runtime/diag.hpp"

#include <fmt/format.h>

#include <string.h>

#include <cstring>

namespace velmar::platform {

void WebHost::on_message(const std::string& label, WebKitWebView* view, JSCValue* message,
                         WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<BridgeReply>(reply, jsc_value_get_context(message));
  auto refuse = [&pending](const std::string& text) {
    if (pending->claim()) pending->send(false, text);
  };

  const char* uri = webkit_web_view_get_uri(view);
  if (uri == nullptr || !config::is_own_origin(uri)) {
    runtime::diag("appel refusé depuis {}", uri ? uri : "(inconnu)");
    return refuse("origine refusée");
  }

  BridgeMessage read;
  {
    char* text = jsc_value_to_json(message, 0);
    std::size_t length = text ? std::strlen(text) : 0;
    if (length > kBridgeMessageLimit) {
      ::explicit_bzero(text, length);
      g_free(text);
      return refuse(fmt::format("appel refusé : message de plus de {} Mio", kBridgeMessageLimit >> 20));
    }
    read = read_bridge_message({text, length});  // wipes the text
    g_free(text);
  }
  Json& parsed = read.value;
  const char* token = static_cast<const char*>(g_object_get_data(G_OBJECT(view), kBridgeTokenKey));
  if (!parsed.is_object() || token == nullptr || !parsed.contains("frame") || parsed["frame"] != token) {
    runtime::diag("appel refusé : il ne vient pas du document principal de {}", label);
    return refuse("appel refusé : seul le document principal peut appeler");
  }
  Json& sent = parsed["call"];
  if (!sent.is_object() || !sent.contains("cmd") || !sent["cmd"].is_string())
    return refuse("appel mal formé : un objet { cmd, args } est attendu, cmd étant un texte");

  BridgeCall call;
  call.window_label = label;
  call.name = sent["cmd"].get<std::string>();
  call.args = sent.contains("args") ? std::move(sent["args"]) : Json::object();
  call.secrets = std::move(read.secrets);
  pending->name_call(call.name);

  // Answers may come from any thread; the first one is delivered on the main thread, later ones are dropped.
  auto respond = [this, pending](bool ok, Json value) {
    if (!pending->claim()) return;
    post([pending, ok, value = std::move(value)] { pending->send(ok, value); });
  };

  if (call.name.rfind("plugin:", 0) == 0) {
    route_plugin(call, respond);
    return;
  }
  std::string name = call.name;
  if (!router_ || !router_(std::move(call), respond)) respond(false, fmt::format("Command {} not found", name));
}

}  // namespace velmar::platform
