#include "shell/gtk/web/webview.h"

#include "shell/access_list.h"
#include "shell/gtk/menus/spelling_choice.h"
#include "shell/gtk/web/bridge.h"
#include "shell/gtk/web/internal_url_answers.h"
#include "shell/gtk/web/load_errors.h"
#include "shell/gtk/web/local_scheme_guard.h"
#include "shell/gtk/web/spell_checking.h"
#include "shell/gtk/window/dropped_files.h"
#include "shell/gtk/window/file_chooser.h"
#include "shell/gtk/window/gtk_window.h"
#include "shell/gtk/window/page_print.h"
#include "shell/gtk/window/permission_prompt.h"
#include "shell/shared_web_process.h"

namespace shell::gtk {

namespace {

// The terms of a content manager set up for a top-level window, kept on it.
constexpr const char* process_terms_key = "selo-process-terms";

void enable_feature(WebKitSettings* settings, std::string_view identifier) {
  OwnedPtr<WebKitFeatureList, webkit_feature_list_unref> features(
      webkit_settings_get_all_features());
  for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
    if (identifier == webkit_feature_get_identifier(feature)) {
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
  }
}

struct NewWindowState {
  NewWindowHandler handler;
  bool may_open_local_scheme;
};

// A page asked for a new browsing window: the program's handler builds it as a web view related to
// this one, which WebKit then loads and hands to the page as the window it opened.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  auto& state = *static_cast<NewWindowState*>(data);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  NewWindowRequest page_request;
  page_request.url = webkit_uri_request_get_uri(request);
  // Refused before a window is built for it; see WindowSpec::pages_may_open_local_scheme.
  if (!state.may_open_local_scheme && names_local_scheme(page_request.url)) return nullptr;
  page_request.features.opener =
      std::make_shared<WebViewOpener>(GObjectPtr<WebKitWebView>::share(view));
  auto window = state.handler(page_request);
  auto* gtk_window = dynamic_cast<GtkShellWindow*>(window.get());
  if (gtk_window == nullptr) return nullptr;
  // WebKit takes a reference of its own to what this returns.
  return GTK_WIDGET(g_object_ref(gtk_window->web_view()));
}

// The size and position the page asked for are known once the new view is ready to be shown.
void on_ready_to_show(WebKitWebView* view, gpointer) {
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (!GTK_IS_WINDOW(toplevel)) return;
  if (geometry.width > 0 && geometry.height > 0) {
    gtk_window_resize(GTK_WINDOW(toplevel), geometry.width, geometry.height);
  }
  if (geometry.x != 0 || geometry.y != 0) {
    gtk_window_move(GTK_WINDOW(toplevel), geometry.x, geometry.y);
  }
}

void add_script(WebKitUserContentManager* manager, std::string_view source,
                WebKitUserScriptInjectionTime time, const char* world) {
  const std::string text(source);
  OwnedPtr<WebKitUserScript, webkit_user_script_unref> script(
      world == nullptr
          ? webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, time,
                                   nullptr, nullptr)
          : webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             time, world, nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

}  // namespace

void add_document_start_script(WebKitUserContentManager* manager, std::string_view source,
                               const char* world) {
  add_script(manager, source, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world);
}

void add_document_end_script(WebKitUserContentManager* manager, std::string_view source,
                             const char* world) {
  add_script(manager, source, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, world);
}

void apply_engine_features(WebKitWebContext* context, WebKitSettings* settings,
                           const EngineFeatures& features) {
  if (features.ignore_certificate_errors) {
    webkit_website_data_manager_set_tls_errors_policy(
        webkit_web_context_get_website_data_manager(context), WEBKIT_TLS_ERRORS_POLICY_IGNORE);
  }
  if (features.shared_array_buffer) enable_feature(settings, "SharedArrayBuffer");
  if (features.webgpu) enable_feature(settings, "WebGPU");
}

bool may_share_process(WebKitWebView* view, const SharedProcessTerms& terms) {
  const auto* kept = static_cast<const SharedProcessTerms*>(g_object_get_data(
      G_OBJECT(webkit_web_view_get_user_content_manager(view)), process_terms_key));
  return kept != nullptr && *kept == terms;
}

GObjectPtr<WebKitWebView> create_web_view(Bridge& bridge, SpellingChoice& spelling,
                                          const WindowSpec& spec, WebKitWebContext* context,
                                          WebKitWebView* relative) {
  auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_user_agent(settings.get(), spec.user_agent.c_str());
  // Scripts read the clipboard only through a paste the person makes; the program's own "paste as
  // plain text" reads it natively.
  webkit_settings_set_javascript_can_access_clipboard(settings.get(), FALSE);
  // Camera, microphone and screen for calls in the page; each use is asked for first.
  webkit_settings_set_enable_media_stream(settings.get(), TRUE);
  webkit_settings_set_enable_webrtc(settings.get(), TRUE);
  apply_engine_features(context, settings.get(), spec.engine_features);
  // Pages that may open application windows may also do so outside a click (sign-in popups are
  // often opened after an awaited request).
  if (spec.new_window_handler) {
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), TRUE);
  }

  GObjectPtr<WebKitWebView> view;
  if (auto* opener = dynamic_cast<WebViewOpener*>(spec.opener.get())) {
    // A popup shares its opener's session and content manager, and so its scripts and bridge.
    view = GObjectPtr<WebKitWebView>::adopt(
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener->view.get(),
                                     "settings", settings.get(), nullptr)));
    bridge.share(webkit_web_view_get_user_content_manager(opener->view.get()),
                 webkit_web_view_get_user_content_manager(view.get()), spec.label);
    g_signal_connect(view.get(), "ready-to-show", G_CALLBACK(on_ready_to_show), nullptr);
  } else if (relative != nullptr) {
    // Related to a view built by the program, WebKit only shares the web process: the content
    // manager is given explicitly. The view holds it, and with it the bridge's endpoint, for as
    // long as it lives, whichever window closes first. The settings stay the window's own.
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(relative);
    bridge.join(manager, spec.label);
    view = GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", relative, "user-content-manager",
                     manager, "settings", settings.get(), nullptr)));
  } else {
    auto manager = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    bridge.attach(manager.get(), spec.label);
    for (const std::string& source : spec.init_scripts)
      add_document_start_script(manager.get(), source);
    if (spec.drag_drop) add_dropped_files_script(manager.get());
    g_object_set_data_full(G_OBJECT(manager.get()), process_terms_key,
                           new SharedProcessTerms(shared_process_terms(spec)),
                           [](gpointer data) { delete static_cast<SharedProcessTerms*>(data); });
    view = GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                     manager.get(), "settings", settings.get(), nullptr)));
  }

  if (spec.drag_drop) {
    deliver_dropped_files(view.get());
  } else {
    gtk_drag_dest_unset(GTK_WIDGET(view.get()));
  }
  route_page_print_requests(view.get());
  enable_spell_checking_after_first_load(view.get(), spelling);
  if (spec.load_error_page) show_load_errors(view.get(), spec.load_error_page);
  handle_permission_requests(view.get(), spec.permissions);
  choose_files_for_uploads(view.get());
  answer_internal_url_questions(view.get(), spec.internal_urls);
  if (!spec.pages_may_open_local_scheme) refuse_local_scheme_navigations(view.get());
  if (spec.new_window_handler) {
    g_signal_connect_data(
        view.get(), "create", G_CALLBACK(on_create),
        new NewWindowState{spec.new_window_handler, spec.pages_may_open_local_scheme},
        [](gpointer data, GClosure*) { delete static_cast<NewWindowState*>(data); },
        GConnectFlags{});
  }
  return view;
}

}  // namespace shell::gtk
