/*
 * Delivers the answer to a bridge call as a JSON envelope, or an error if the object dies
 * unanswered. A caller claims, then sends; `send` gives up both references and nulls them, which
 * the destructor takes as answered. A claim without a send therefore still ends in the error
 * envelope.
 */
#include "platform/bridge_reply.hpp"

#include "runtime/diag.hpp"

namespace velmar::platform {
namespace {

// Carries the two references from the destructor to the idle callback, which runs after the
// BridgeReply is gone.
struct Unanswered {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::string call_name;
};

void return_envelope(WebKitScriptMessageReply* reply, JSCContext* context, bool ok, const Json& value) {
  Json envelope = ok ? Json{{"ok", true}, {"value", value}} : Json{{"ok", false}, {"error", value}};
  // Ill-formed UTF-8 becomes U+FFFD; the default handler would throw and leave the call
  // unanswered.
  std::string text = envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
  // As text: an object crossing to the web process loses its member order.
  JSCValue* result = jsc_value_new_string(context, text.c_str());
  webkit_script_message_reply_return_value(reply, result);
  g_object_unref(result);
}

gboolean answer_unanswered(gpointer data) {
  auto* left = static_cast<Unanswered*>(data);
  runtime::diag("appel {} resté sans réponse", left->call_name);
  return_envelope(left->reply, left->context, false, "appel resté sans réponse");
  webkit_script_message_reply_unref(left->reply);
  g_object_unref(left->context);
  delete left;
  return G_SOURCE_REMOVE;
}

}  // namespace

BridgeReply::BridgeReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

BridgeReply::~BridgeReply() {
  if (reply_ == nullptr) return;
  // The last holder may be a worker: WebKit's objects are only touched on the main thread.
  g_idle_add_full(G_PRIORITY_DEFAULT, answer_unanswered, new Unanswered{reply_, context_, call_name_}, nullptr);
}

bool BridgeReply::claim() {
  // exchange returns the former value, so of two racing threads exactly one sees false.
  if (!claimed_.exchange(true)) return true;
  runtime::diag("seconde réponse à l'appel {} ignorée", call_name_);
  return false;
}

void BridgeReply::send(bool ok, const Json& value) {
  if (reply_ == nullptr) return;
  return_envelope(reply_, context_, ok, value);
  webkit_script_message_reply_unref(reply_);
  g_object_unref(context_);
  reply_ = nullptr;
  context_ = nullptr;
}

}  // namespace velmar::platform
