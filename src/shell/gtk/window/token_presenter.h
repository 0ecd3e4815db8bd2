#pragma once
// Brings a window forward with the desktop's activation token. A compositor activates only a
// window it has on screen, and a token serves once: a window not drawn since it was last shown is
// presented with its token just after its first frame has gone out, not before.
#include <gtk/gtk.h>

#include <string>

namespace shell::gtk {

class TokenPresenter {
 public:
  // Main thread; the window outlives the presenter.
  explicit TokenPresenter(GtkWindow* window);
  ~TokenPresenter();
  TokenPresenter(const TokenPresenter&) = delete;
  TokenPresenter& operator=(const TokenPresenter&) = delete;

  // Shows the window if it is hidden and brings it forward with the token. Main thread.
  void present(const std::string& token);

 private:
  static gboolean on_draw(GtkWidget*, cairo_t*, gpointer self);
  static void on_unmap(GtkWidget*, gpointer self);
  static gboolean present_pending(gpointer self);
  void present_now(const std::string& token);

  GtkWindow* window_;
  bool drawn_ = false;
  std::string pending_;
  guint idle_ = 0;
};

}  // namespace shell::gtk
