#include "shell/gtk/web/load_errors.h"

#include <gio/gio.h>

#include <string>

namespace shell::gtk {

namespace {

constexpr const char* state_key = "harlune-load-errors";

struct LoadErrors {
  LoadErrorPage page;
  // The address whose failure the view shows, while it shows it.
  std::string failed_address;
  // The next commit is the program's page rather than a page of the site.
  bool committing_own_page = false;
  bool showing_own_page = false;
  // The network monitor is asked for with the first failure, not at start-up.
  bool following_network = false;
};

LoadErrors& state_of(WebKitWebView* view) {
  return *static_cast<LoadErrors*>(g_object_get_data(G_OBJECT(view), state_key));
}

LoadFailure failure_of(const GError* error) {
  if (error->domain == G_TLS_ERROR) return LoadFailure::Certificate;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED))
    return LoadFailure::Refused;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE) ||
      !g_network_monitor_get_network_available(g_network_monitor_get_default())) {
    // Without a network, names do not resolve either: that is no fault of the site.
    return LoadFailure::Offline;
  }
  if (error->domain == G_RESOLVER_ERROR) return LoadFailure::HostNotFound;
  return LoadFailure::Other;
}

// Loads are also ended on purpose: a new navigation replaced them, or the response became a
// download. Those are no failures to show.
bool ended_on_purpose(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, WEBKIT_POLICY_ERROR,
                         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
}

void on_network_changed(GNetworkMonitor* monitor, gboolean available, gpointer view_pointer);

void show_own_page(WebKitWebView* view, LoadFailure failure, const char* address) {
  LoadErrors& state = state_of(view);
  if (!state.following_network) {
    state.following_network = true;
    // Taken off by itself when the view goes.
    g_signal_connect_object(g_network_monitor_get_default(), "network-changed",
                            G_CALLBACK(on_network_changed), view, GConnectFlags{});
  }
  state.failed_address = address;
  state.committing_own_page = true;
  const std::string html = state.page(failure, address);
  // The page stands in for the failed address: the view keeps that address, and reloading it
  // asks for it again.
  webkit_web_view_load_alternate_html(view, html.c_str(), address, address);
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, const gchar* address, GError* error,
                        gpointer) {
  if (ended_on_purpose(error)) return FALSE;
  show_own_page(view, failure_of(error), address);
  return TRUE;
}

gboolean on_certificate_refused(WebKitWebView* view, const gchar* address, GTlsCertificate*,
                                GTlsCertificateFlags, gpointer) {
  show_own_page(view, LoadFailure::Certificate, address);
  return TRUE;
}

// The process that ran the page ended: the view would stay blank. Windows that share that process
// each show the page in place of their own.
void on_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const LoadErrors& state = state_of(view);
  const char* shown = webkit_web_view_get_uri(view);
  const std::string address =
      state.showing_own_page ? state.failed_address : (shown != nullptr ? shown : "");
  if (address.empty()) return;
  show_own_page(view, LoadFailure::Ended, address.c_str());
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  LoadErrors& state = state_of(view);
  state.showing_own_page = state.committing_own_page;
  state.committing_own_page = false;
}

void on_network_changed(GNetworkMonitor* monitor, gboolean available, gpointer view_pointer) {
  auto* view = WEBKIT_WEB_VIEW(view_pointer);
  const LoadErrors& state = state_of(view);
  if (!available || !g_network_monitor_get_network_available(monitor)) return;
  // One new attempt per report, and none while one is under way.
  if (!state.showing_own_page || webkit_web_view_is_loading(view)) return;
  webkit_web_view_load_uri(view, state.failed_address.c_str());
}

}  // namespace

void show_load_errors(WebKitWebView* view, LoadErrorPage page) {
  g_object_set_data_full(G_OBJECT(view), state_key,
                         new LoadErrors{std::move(page), {}, false, false, false},
                         [](gpointer data) { delete static_cast<LoadErrors*>(data); });
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_certificate_refused),
                   nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_process_ended), nullptr);
}

}  // namespace shell::gtk
