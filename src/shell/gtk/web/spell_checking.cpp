/*
 * Hands a web view's context to a SpellingChoice once, after the first finished load of any of
 * that context's views. The handler disconnects itself from the view at its first finished load. A
 * data key on the context marks that the work is scheduled, so later views of the same context do
 * nothing.
 */
#include "shell/gtk/web/spell_checking.h"

namespace shell::gtk {

namespace {

constexpr const char* enabled_key = "harlune-spell-checking";

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  // Disconnecting first means each view acts on one finished load only, even when it returns early
  // below.
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), data);
  WebKitWebContext* context = webkit_web_view_get_context(view);
  if (g_object_get_data(G_OBJECT(context), enabled_key) != nullptr) return;
  // The stored value serves only as a non-null marker.
  g_object_set_data(G_OBJECT(context), enabled_key, context);
  struct Enable {
    SpellingChoice* choice;
    // Keeps the context alive until the idle callback runs. choice is kept by address, so it must
    // outlive that callback.
    GObjectPtr<WebKitWebContext> context;
  };
  // After the page has been drawn.
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer enable) {
        auto* what = static_cast<Enable*>(enable);
        what->choice->use_context(what->context.get());
        return G_SOURCE_REMOVE;
      },
      new Enable{static_cast<SpellingChoice*>(data), GObjectPtr<WebKitWebContext>::share(context)},
      [](gpointer enable) { delete static_cast<Enable*>(enable); });
}

}  // namespace

void enable_spell_checking_after_first_load(WebKitWebView* view, SpellingChoice& choice) {
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &choice);
}

}  // namespace shell::gtk
