/*
 * Answers WebKit's navigation questions for a view. The decide handler reads the URI of the
 * request, lets the view follow it when config::is_own_origin accepts it, and for new-window
 * requests passes certain schemes to the desktop opener. install_navigation_policy connects the
 * handlers, so it has to run before the view loads content that must be checked.
 */
#include "platform/navigation_policy.hpp"

#include "config/app_config.hpp"
#include "platform/opener.hpp"
#include "runtime/diag.hpp"

#include <string>

namespace velmar::platform {
namespace {

// A null at any step becomes an empty string, which opens_externally rejects.
std::string request_uri(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

// TRUE tells WebKit the decision was made here; FALSE leaves the other decision types to its
// default handling.
gboolean decide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      std::string uri = request_uri(decision);
      if (config::is_own_origin(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        runtime::diag("navigation refusée : {}", uri);
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      std::string uri = request_uri(decision);
      if (opens_externally(uri)) open_uri_with_desktop(uri);
      // Ignored even when the desktop took the URI, so the view itself opens nothing.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

bool opens_externally(std::string_view uri) {
  for (std::string_view scheme : {"http:", "https:", "mailto:", "tel:"}) {
    // The strict size test rejects a bare scheme: "tel:" has 4 characters and fails, "tel:1" has 5
    // and passes.
    if (uri.size() > scheme.size() && uri.substr(0, scheme.size()) == scheme) return true;
  }
  return false;
}

void install_navigation_policy(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide), nullptr);
  // Views the page would create (window.open) are refused.
  g_signal_connect(view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
                   nullptr);
}

}  // namespace velmar::platform
