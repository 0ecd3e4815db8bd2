#include "shell/gtk/clipboard.h"

#include <gtk/gtk.h>

#include <memory>

namespace shell::gtk {

void set_clipboard_text(const std::string& text) {
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.data(),
                         static_cast<gint>(text.size()));
}

void paste_clipboard_text(const GObjectPtr<WebKitWebView>& view) {
  GtkClipboard* clipboard =
      gtk_widget_get_clipboard(GTK_WIDGET(view.get()), GDK_SELECTION_CLIPBOARD);
  // The clipboard's owner answers later; the view is kept alive until then.
  gtk_clipboard_request_text(
      clipboard,
      [](GtkClipboard*, const gchar* text, gpointer data) {
        std::unique_ptr<GObjectPtr<WebKitWebView>> kept(
            static_cast<GObjectPtr<WebKitWebView>*>(data));
        if (text == nullptr || *text == '\0') return;
        // The editor's own text insertion at the caret: the page sees only the input events of
        // typing, never the clipboard.
        webkit_web_view_execute_editing_command_with_argument(kept->get(), "InsertText", text);
      },
      new GObjectPtr<WebKitWebView>(view));
}

}  // namespace shell::gtk
