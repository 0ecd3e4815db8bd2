#pragma once
#include <webkit2/webkit2.h>

#include "shell/gtk/gobject_ptr.h"
#include "shell/shared_web_process.h"
#include "shell/window_spec.h"

namespace shell::gtk {

class Bridge;
class SpellingChoice;

// The opener's web view, kept while a page-requested window is built on it.
class WebViewOpener : public OpenerContext {
 public:
  explicit WebViewOpener(GObjectPtr<WebKitWebView> view) : view(std::move(view)) {}
  GObjectPtr<WebKitWebView> view;
};

// A web view set up from its WindowSpec: a content manager with the bridge and the document-start
// scripts, user agent, drag-and-drop, new-window handler, and the session it shares. A popup runs
// in its opener's web process with its opener's content; so does a top-level window given
// `relative`, the view of another window whose process it may share (`may_share_process`): that
// window's web process, session, content manager and bridge.
GObjectPtr<WebKitWebView> create_web_view(Bridge& bridge, SpellingChoice& spelling,
                                          const WindowSpec& spec, WebKitWebContext* context,
                                          WebKitWebView* relative = nullptr);

// Whether a top-level window with `terms` (`shared_process_terms` of its spec) may run in the web
// process of `view`, and with its content.
bool may_share_process(WebKitWebView* view, const SharedProcessTerms& terms);

// Applies the engine features a WindowSpec asks for.
void apply_engine_features(WebKitWebContext* context, WebKitSettings* settings,
                           const EngineFeatures& features);

// Adds a script run at the start of every document of the top-level frame, in the page's world or
// in the named script world.
void add_document_start_script(WebKitUserContentManager* manager, std::string_view source,
                               const char* world = nullptr);

// Adds a script run in the named script world once each document of the top-level frame has been
// parsed, after the document's DOMContentLoaded has begun.
void add_document_end_script(WebKitUserContentManager* manager, std::string_view source,
                             const char* world);

}  // namespace shell::gtk
