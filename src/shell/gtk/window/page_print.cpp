/*
 * Runs a non-blocking GTK print dialog for a web view and hands the accepted settings to a WebKit
 * print operation. Two keys of data on the view hold the open dialog and the last accepted
 * settings. So a second request raises the dialog already open, and the next dialog starts from
 * the last choices. The page's own print signal is sent down the same path.
 */
#include "shell/gtk/window/page_print.h"

#include <gtk/gtkunixprint.h>

#include "shell/gtk/gobject_ptr.h"

namespace shell::gtk {

namespace {

// The view's open dialog (not owned: it is a toplevel until it is destroyed).
constexpr const char* open_dialog_key = "harlune-print-dialog";
// The settings last printed with, so that the next dialog starts from them (owned by the view).
constexpr const char* last_settings_key = "harlune-print-settings";

// Keeps a print operation alive until it is done; WebKit reports its end either way.
void print_in_background(WebKitWebView* view, GtkPrintSettings* settings, GtkPageSetup* page) {
  // The reference from webkit_print_operation_new is not dropped here; the finished handler adopts
  // it.
  auto* operation = webkit_print_operation_new(view);
  webkit_print_operation_set_print_settings(operation, settings);
  if (page != nullptr) webkit_print_operation_set_page_setup(operation, page);
  g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* done, gpointer) {
                     GObjectPtr<WebKitPrintOperation>::adopt(done);
                   }),
                   nullptr);
  webkit_print_operation_print(operation);
}

void on_dialog_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* view = WEBKIT_WEB_VIEW(data);
  // Cleared on every response, so a later request opens a new dialog instead of raising this one
  // as it is destroyed.
  g_object_set_data(G_OBJECT(view), open_dialog_key, nullptr);
  if (response == GTK_RESPONSE_OK) {
    auto* print_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
    auto settings =
        GObjectPtr<GtkPrintSettings>::adopt(gtk_print_unix_dialog_get_settings(print_dialog));
    if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(print_dialog)) {
      // The chosen printer is written into the settings, so both this job and the next dialog use
      // it.
      gtk_print_settings_set_printer(settings.get(), gtk_printer_get_name(printer));
    }
    print_in_background(view, settings.get(), gtk_print_unix_dialog_get_page_setup(print_dialog));
    // The view takes its own reference, released with the view or when the next accepted settings
    // replace it.
    g_object_set_data_full(G_OBJECT(view), last_settings_key, g_object_ref(settings.get()),
                           g_object_unref);
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

gboolean on_page_print(WebKitWebView* view, WebKitPrintOperation*, gpointer) {
  print_with_dialog(view);
  // WebKit's own handler would run a second, blocking dialog.
  return TRUE;
}

}  // namespace

void print_with_dialog(WebKitWebView* view) {
  // A view has at most one dialog, so one already open is only raised.
  if (auto* open = static_cast<GtkWindow*>(g_object_get_data(G_OBJECT(view), open_dialog_key))) {
    gtk_window_present(open);
    return;
  }
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWidget* dialog =
      gtk_print_unix_dialog_new(nullptr, GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr);
  auto* print_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
  gtk_print_unix_dialog_set_embed_page_setup(print_dialog, TRUE);
  // Declares which options the application handles itself, so the dialog offers them.
  gtk_print_unix_dialog_set_manual_capabilities(
      print_dialog, static_cast<GtkPrintCapabilities>(
                        GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                        GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE |
                        GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_GENERATE_PDF |
                        GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT));
  if (auto* last =
          static_cast<GtkPrintSettings*>(g_object_get_data(G_OBJECT(view), last_settings_key))) {
    gtk_print_unix_dialog_set_settings(print_dialog, last);
  }
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  g_object_set_data(G_OBJECT(view), open_dialog_key, dialog);
  // Disconnected by itself when the view goes first.
  g_signal_connect_object(dialog, "response", G_CALLBACK(on_dialog_response), view,
                          GConnectFlags{});
  // No nested loop runs here; the outcome arrives later in on_dialog_response.
  gtk_widget_show(dialog);
}

void route_page_print_requests(WebKitWebView* view) {
  g_signal_connect(view, "print", G_CALLBACK(on_page_print), nullptr);
}

}  // namespace shell::gtk
