/*
 * Keeps a GTK window's title in step with a web view. It shows either a fixed title or the page's
 * title, followed through notify::title, with a placeholder while the page has none. A separate
 * hook hands each title change, with the page address, to a callback the signal owns.
 */
#include "shell/gtk/window/page_title.h"

namespace shell::gtk {

namespace {

void show_title(GtkWindow* window, const char* title) {
  gtk_window_set_title(window, title);
  // A client-side header bar shows its own title rather than the window's.
  if (GtkWidget* bar = gtk_window_get_titlebar(window); bar != nullptr && GTK_IS_HEADER_BAR(bar)) {
    gtk_header_bar_set_title(GTK_HEADER_BAR(bar), title);
  }
}

bool has_text(const char* title) { return title != nullptr && *title != '\0'; }

void on_page_title(WebKitWebView* view, GParamSpec*, gpointer window) {
  const char* title = webkit_web_view_get_title(view);
  // Empty titles are skipped, so the window keeps the last title shown.
  if (has_text(title)) show_title(GTK_WINDOW(window), title);
}

using TitleReport = std::function<void(const char*, const char*)>;

void on_title_to_report(WebKitWebView* view, GParamSpec*, gpointer report) {
  const char* title = webkit_web_view_get_title(view);
  const char* uri = webkit_web_view_get_uri(view);
  (*static_cast<TitleReport*>(report))(title != nullptr ? title : "", uri != nullptr ? uri : "");
}

}  // namespace

void set_window_title(GtkWindow* window, WebKitWebView* view, const std::string& title,
                      const std::string& placeholder) {
  // An earlier follower for this window is removed first. A fixed title then stops following, and
  // a second empty title does not connect twice.
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_page_title), window);
  if (!title.empty()) return show_title(window, title.c_str());
  const char* page_title = webkit_web_view_get_title(view);
  show_title(window, has_text(page_title) ? page_title : placeholder.c_str());
  g_signal_connect_object(view, "notify::title", G_CALLBACK(on_page_title), window,
                          GConnectFlags{});
}

void report_page_titles(WebKitWebView* view, TitleReport report) {
  // The callback lives on the heap and is deleted by the closure's destroy notify when the handler
  // goes with the view.
  g_signal_connect_data(
      view, "notify::title", G_CALLBACK(on_title_to_report), new TitleReport(std::move(report)),
      [](gpointer data, GClosure*) { delete static_cast<TitleReport*>(data); }, GConnectFlags{});
}

}  // namespace shell::gtk
