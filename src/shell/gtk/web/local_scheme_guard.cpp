/*
 * Watches a web view's policy decisions and refuses navigations and new-window requests whose
 * address names the program's local scheme, writing each refused address to standard error.
 */
#include "shell/gtk/web/local_scheme_guard.h"

#include <iostream>

#include "shell/access_list.h"

namespace shell::gtk {

namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // Response and any other decision types return FALSE, which leaves them to later handlers and
  // WebKit's default.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri == nullptr || !names_local_scheme(uri)) return FALSE;
  std::cerr << "[Selo] Navigation to the program's own pages refused in a window of a web site: "
            << uri << std::endl;
  // Ignoring the decision and returning TRUE stops the navigation and keeps WebKit's default
  // policy from running.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

void refuse_local_scheme_navigations(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace shell::gtk
