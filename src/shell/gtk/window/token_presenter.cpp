#include "shell/gtk/window/token_presenter.h"

#include <utility>

namespace shell::gtk {

TokenPresenter::TokenPresenter(GtkWindow* window) : window_(window) {
  g_signal_connect_after(window, "draw", G_CALLBACK(on_draw), this);
  g_signal_connect(window, "unmap", G_CALLBACK(on_unmap), this);
}

TokenPresenter::~TokenPresenter() {
  if (idle_ != 0) g_source_remove(idle_);
  g_signal_handlers_disconnect_by_data(window_, this);
}

void TokenPresenter::present(const std::string& token) {
  if (drawn_) return present_now(token);
  pending_ = token;
  gtk_window_present(window_);
}

void TokenPresenter::present_now(const std::string& token) {
  // GTK hands the startup id to the window system with the next present.
  gtk_window_set_startup_id(window_, token.c_str());
  gtk_window_present(window_);
}

gboolean TokenPresenter::on_draw(GtkWidget*, cairo_t*, gpointer data) {
  auto& self = *static_cast<TokenPresenter*>(data);
  self.drawn_ = true;
  // The frame goes out at the end of this paint cycle; an idle callback runs after it.
  if (!self.pending_.empty() && self.idle_ == 0) {
    self.idle_ = g_idle_add(present_pending, data);
  }
  return FALSE;
}

void TokenPresenter::on_unmap(GtkWidget*, gpointer data) {
  auto& self = *static_cast<TokenPresenter*>(data);
  self.drawn_ = false;
  self.pending_.clear();
}

gboolean TokenPresenter::present_pending(gpointer data) {
  auto& self = *static_cast<TokenPresenter*>(data);
  self.idle_ = 0;
  if (!self.pending_.empty()) self.present_now(std::exchange(self.pending_, {}));
  return G_SOURCE_REMOVE;
}

}  // namespace shell::gtk
