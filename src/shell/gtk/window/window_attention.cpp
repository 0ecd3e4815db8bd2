/*
 * Sets a window's urgency hint and tells the host. A notify::is-active handler, connected once per
 * window, clears both when the window becomes active.
 */
#include "shell/gtk/window/window_attention.h"

#include "shell/gtk/window/window_host.h"

namespace shell::gtk {

namespace {

constexpr const char* watching_key = "harlune-attention-watch";

bool has_users_eyes(GtkWindow* window) {
  return gtk_widget_get_visible(GTK_WIDGET(window)) && gtk_window_is_active(window);
}

void on_active_changed(GtkWindow* window, GParamSpec*, gpointer host) {
  // Acts only when the window has become active while still urgent.
  if (!gtk_window_is_active(window) || !gtk_window_get_urgency_hint(window)) return;
  gtk_window_set_urgency_hint(window, FALSE);
  static_cast<WindowHost*>(host)->set_urgent(false);
}

}  // namespace

void ask_for_attention(GtkWindow* window, WindowHost& host) {
  if (has_users_eyes(window)) return;
  // The marker keeps repeated calls from connecting a second handler.
  if (g_object_get_data(G_OBJECT(window), watching_key) == nullptr) {
    g_object_set_data(G_OBJECT(window), watching_key, window);
    g_signal_connect(window, "notify::is-active", G_CALLBACK(on_active_changed), &host);
  }
  gtk_window_set_urgency_hint(window, TRUE);
  host.set_urgent(true);
}

}  // namespace shell::gtk
