/*
 * Lets a web view's file inputs be answered with a native GTK file chooser, keeping one Chooser
 * per view for as long as the view's signal connection lasts. When the page asks for files,
 * on_run_file_chooser opens a chooser unless one is already open, and keeps both the dialog and
 * the request in the Chooser. on_response empties the Chooser, then either selects the chosen
 * paths or cancels the request. If the connection is dropped while a chooser is open, the
 * Chooser's destructor closes the dialog and cancels the pending request.
 */
#include "shell/gtk/window/file_chooser.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "shell/gtk/gobject_ptr.h"

namespace shell::gtk {

namespace {

// The view's open chooser and the request it answers; both empty while none is open.
struct Chooser {
  GObjectPtr<GtkFileChooserNative> dialog;
  GObjectPtr<WebKitFileChooserRequest> request;

  // Only a Chooser with an open dialog has anything to undo. The response handler is taken off
  // first, so that it can no longer reach this object once it is freed.
  ~Chooser() {
    if (!dialog) return;
    g_signal_handlers_disconnect_by_data(dialog.get(), this);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog.get()));
    webkit_file_chooser_request_cancel(request.get());
  }
};

std::vector<std::string> chosen_files(GtkFileChooser* chooser) {
  std::vector<std::string> files;
  // g_slist_free frees only the list's links, so each name string is handed to take_string while
  // the strings are copied out.
  OwnedPtr<GSList, g_slist_free> names(gtk_file_chooser_get_filenames(chooser));
  for (GSList* name = names.get(); name != nullptr; name = name->next) {
    files.push_back(take_string(static_cast<char*>(name->data)));
  }
  return files;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto& chooser = *static_cast<Chooser*>(data);
  // The fields are cleared first: answering the request may start the page's next one.
  auto request = std::move(chooser.request);
  // Holding the dialog here keeps it alive until this function returns, because it is still read
  // below through `dialog`.
  auto held = std::move(chooser.dialog);
  g_signal_handlers_disconnect_by_data(dialog, data);
  if (response != GTK_RESPONSE_ACCEPT) {
    webkit_file_chooser_request_cancel(request.get());
    return;
  }
  const std::vector<std::string> files = chosen_files(GTK_FILE_CHOOSER(dialog));
  // Every pointer in names points into files, so files must outlive the select call; the trailing
  // nullptr ends the array, as the call expects.
  std::vector<const char*> names;
  for (const std::string& file : files) names.push_back(file.c_str());
  names.push_back(nullptr);
  webkit_file_chooser_request_select_files(request.get(), names.data());
}

gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request,
                             gpointer data) {
  auto& chooser = *static_cast<Chooser*>(data);
  // A second request while a chooser is open is refused at once, so at most one chooser per view
  // is ever open.
  if (chooser.dialog) {
    webkit_file_chooser_request_cancel(request);
    // Returning TRUE marks the request as handled, so no other chooser is shown for it.
    return TRUE;
  }
  const bool multiple = webkit_file_chooser_request_get_select_multiple(request) != FALSE;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  chooser.dialog = GObjectPtr<GtkFileChooserNative>::adopt(
      gtk_file_chooser_native_new(multiple ? "Upload Files" : "Upload File",
                                  GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
                                  GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel"));
  // The request is answered later, in on_response, so a reference to it is kept until then.
  chooser.request = GObjectPtr<WebKitFileChooserRequest>::share(request);
  auto* file_chooser = GTK_FILE_CHOOSER(chooser.dialog.get());
  gtk_file_chooser_set_select_multiple(file_chooser, multiple);
  // Only local files are offered, so every chosen name is a path on this machine.
  gtk_file_chooser_set_local_only(file_chooser, TRUE);
  // The input's accept list: the chooser shows only files it allows.
  if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request)) {
    gtk_file_chooser_add_filter(file_chooser, filter);
    gtk_file_chooser_set_filter(file_chooser, filter);
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser.dialog.get()), TRUE);
  g_signal_connect(chooser.dialog.get(), "response", G_CALLBACK(on_response), &chooser);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser.dialog.get()));
  return TRUE;
}

}  // namespace

void choose_files_for_uploads(WebKitWebView* view) {
  // The Chooser is freed by this connection's destroy notify, which runs when the handler is
  // disconnected or the view goes away.
  g_signal_connect_data(
      view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), new Chooser{},
      [](gpointer data, GClosure*) { delete static_cast<Chooser*>(data); }, GConnectFlags{});
}

}  // namespace shell::gtk
