/*
 * Runs the window's find-as-you-type search through WebKit's find controller and shows how far
 * along the matches the selection is. Editing the entry starts a new search with no limit on the
 * match count. The first found-text reply then seeds position_ with that count. Enter or F3 steps
 * forward, Shift with either steps back, and each step moves position_ locally and asks WebKit for
 * the next or previous match. new_text_ tells the count reply for a new text apart from the
 * replies that steps bring.
 */
#include "shell/gtk/window/find_bar.h"

#include <string>

namespace shell::gtk {

namespace {

// Searches ignore case and wrap around, so stepping past the last match lands on the first;
// position_ is stepped the same way to stay in line with the page.
constexpr guint32 find_options =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

}  // namespace

FindBar::FindBar(GtkBox* column, WebKitWebView* view)
    : view_(view), finder_(webkit_web_view_get_find_controller(view)) {
  bar_ = gtk_search_bar_new();
  entry_ = GObjectPtr<GtkWidget>::share(gtk_search_entry_new());
  GtkWidget* entry = entry_.get();
  // The field is sized for about 30 characters, whatever text it holds.
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 30);
  position_label_ = gtk_label_new("");
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_box_pack_start(GTK_BOX(row), entry, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), position_label_, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(bar_), row);
  // The entry sits inside a row rather than being the bar's direct child, so the bar has to be
  // told which entry belongs to it.
  gtk_search_bar_connect_entry(GTK_SEARCH_BAR(bar_), GTK_ENTRY(entry));
  // Packed from the end after the page, so it sits right above it.
  gtk_box_pack_end(column, bar_, FALSE, FALSE, 0);
  // This shows the bar's children; the bar's content stays collapsed until open() turns search
  // mode on.
  gtk_widget_show_all(bar_);

  // All four handlers get this object as their data, which is how the destructor finds and removes
  // them.
  g_signal_connect(entry, "search-changed", G_CALLBACK(on_search_changed), this);
  g_signal_connect(entry, "key-press-event", G_CALLBACK(on_key_press), this);
  g_signal_connect(finder_, "found-text", G_CALLBACK(on_found), this);
  g_signal_connect(finder_, "failed-to-find-text", G_CALLBACK(on_not_found), this);
}

FindBar::~FindBar() {
  // The widgets may outlive this object within the window being destroyed.
  g_signal_handlers_disconnect_by_data(entry_.get(), this);
  // The find controller belongs to the view, which can also outlive the bar.
  g_signal_handlers_disconnect_by_data(finder_, this);
}

void FindBar::open() {
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_), TRUE);
  gtk_widget_grab_focus(entry_.get());
  // A range from 0 to -1 selects the whole text.
  gtk_editable_select_region(GTK_EDITABLE(entry_.get()), 0, -1);
}

void FindBar::close() {
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_), FALSE);
  // Finishing the search clears the page's highlights and selection.
  webkit_find_controller_search_finish(finder_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void FindBar::on_search_changed(GtkSearchEntry* entry, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  const char* text = gtk_entry_get_text(GTK_ENTRY(entry));
  // The position is reset and new_text_ set before anything else, so steps do nothing until the
  // new count arrives and the old count is not shown against the new text.
  self->position_.start(0);
  self->new_text_ = true;
  // An empty field ends the search and blanks the label instead of searching for nothing.
  // new_text_ stays set, so the next count that arrives is still taken as a new count.
  if (*text == '\0') {
    webkit_find_controller_search_finish(self->finder_);
    gtk_label_set_text(GTK_LABEL(self->position_label_), "");
    return;
  }
  // The first match is selected; the count highlights every match.
  webkit_find_controller_search(self->finder_, text, find_options, G_MAXUINT);
}

gboolean FindBar::on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  // Shift reverses the direction of a step.
  const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_F3:
      if (shift) {
        self->step_backward();
      } else {
        self->step_forward();
      }
      // TRUE stops the entry from also handling the key.
      return TRUE;
    case GDK_KEY_Escape:
      self->close();
      return TRUE;
    default:
      // Every other key reaches the entry as typing.
      return FALSE;
  }
}

void FindBar::on_found(WebKitFindController*, guint count, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  // Only a new text's search counts the matches; steps report what they found, not the count.
  if (!self->new_text_) return;
  self->new_text_ = false;
  // With 5 matches, start(5) sets the position for the first match, which WebKit has already
  // selected.
  self->position_.start(count);
  self->show_position();
}

void FindBar::on_not_found(WebKitFindController*, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  // No match: the label shows the empty position, and steps are refused until a later search finds
  // something.
  self->new_text_ = false;
  self->position_.start(0);
  self->show_position();
}

void FindBar::step_forward() {
  // Nothing to step through while position_ has no match.
  if (!position_.any()) return;
  // The position moves here, not from a WebKit report, because steps do not report a count.
  position_.forward();
  webkit_find_controller_search_next(finder_);
  show_position();
}

void FindBar::step_backward() {
  if (!position_.any()) return;
  position_.backward();
  webkit_find_controller_search_previous(finder_);
  show_position();
}

void FindBar::show_position() {
  gtk_label_set_text(GTK_LABEL(position_label_), position_.text().c_str());
}

}  // namespace shell::gtk
