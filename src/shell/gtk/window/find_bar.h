#pragma once
// The window's find bar: a search field above the page that highlights the page's matches through
// WebKit's find controller and shows where the current one stands ("2 of 5").
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/find_position.h"
#include "shell/gtk/gobject_ptr.h"

namespace shell::gtk {

class FindBar {
 public:
  // Builds the bar into `column` (a vertical box whose last child is the page), hidden. The bar
  // belongs to the column's widgets and goes with them. Main thread only.
  FindBar(GtkBox* column, WebKitWebView* view);
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;
  ~FindBar();

  // Shows the bar with the focus in the field and its text selected, ready to be typed over.
  void open();
  // Hides the bar, clears the highlights and gives the focus back to the page.
  void close();

 private:
  static void on_search_changed(GtkSearchEntry*, gpointer self);
  static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self);
  static void on_found(WebKitFindController*, guint count, gpointer self);
  static void on_not_found(WebKitFindController*, gpointer self);

  void step_forward();
  void step_backward();
  void show_position();

  WebKitWebView* view_;
  WebKitFindController* finder_;
  GtkWidget* bar_;
  // Held, so that its handlers can be taken off even after the window has destroyed it.
  GObjectPtr<GtkWidget> entry_;
  GtkWidget* position_label_;
  FindPosition position_;
  // A search for a changed text is under way and its count has not come yet.
  bool new_text_ = false;
};

}  // namespace shell::gtk
