#include "shell/gtk/dropped_files.h"

#include <glib/gstdio.h>
#include <sys/stat.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/embedded_config.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/webview.h"

namespace shell::gtk {

namespace {

// The file addresses of the last drag from another program whose data reached the view (owned by
// the view).
constexpr const char* pending_drop_key = "harlune-pending-drop";
// A larger file would be copied into the page several times over as text; the page gets the
// others of the drop.
constexpr gsize max_file_bytes = 64 * 1024 * 1024;

using Uris = std::vector<std::string>;

struct PendingDrop {
  // The drag the addresses belong to: a drag cancelled over the view leaves them behind, and a
  // later drop must not deliver them.
  GObjectPtr<GdkDragContext> drag;
  Uris uris;
};

void on_drag_data_received(GtkWidget* view, GdkDragContext* context, gint, gint,
                           GtkSelectionData* data, guint, guint, gpointer) {
  // Only a drag from another program names files the person chose to give the page; a drag that
  // starts in the page could name any file.
  if (gtk_drag_get_source_widget(context) != nullptr) return;
  OwnedPtr<gchar*, g_strfreev> uris(gtk_selection_data_get_uris(data));
  if (uris == nullptr) return;
  auto* pending = new PendingDrop{GObjectPtr<GdkDragContext>::share(context), {}};
  for (gchar** uri = uris.get(); *uri != nullptr; ++uri) pending->uris.emplace_back(*uri);
  g_object_set_data_full(G_OBJECT(view), pending_drop_key, pending,
                         [](gpointer p) { delete static_cast<PendingDrop*>(p); });
}

// [name, MIME type, base64 content] for each readable local file among the addresses.
nlohmann::json read_files(const Uris& uris) {
  auto files = nlohmann::json::array();
  for (const std::string& uri : uris) {
    GCharPtr path(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
    if (path == nullptr) continue;
    // Folders and other non-files are left to the engine, which gives the page their addresses.
    GStatBuf status;
    if (g_stat(path.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<gsize>(status.st_size) > max_file_bytes) {
      continue;
    }
    gchar* raw = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.get(), &raw, &length, nullptr)) continue;
    GCharPtr content(raw);
    const auto* bytes = reinterpret_cast<const guchar*>(content.get());
    GCharPtr name(g_path_get_basename(path.get()));
    GCharPtr guessed(g_content_type_guess(path.get(), bytes, length, nullptr));
    GCharPtr type(g_content_type_get_mime_type(guessed.get()));
    GCharPtr base64(g_base64_encode(bytes, length));
    files.push_back({name.get(), type != nullptr ? type.get() : "", base64.get()});
  }
  return files;
}

gboolean on_drag_drop(GtkWidget* view, GdkDragContext* context, gint, gint, guint, gpointer) {
  const std::unique_ptr<PendingDrop> pending(
      static_cast<PendingDrop*>(g_object_steal_data(G_OBJECT(view), pending_drop_key)));
  if (pending == nullptr || pending->drag.get() != context) return FALSE;
  const nlohmann::json files = read_files(pending->uris);
  if (files.empty()) return FALSE;
  // Sent before the engine passes the drop on, so the page has the files when its drop comes.
  const std::string script = "window.__seloStageDroppedFiles(" + files.dump() + ")";
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), -1, nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
  // The engine still handles the drop itself.
  return FALSE;
}

}  // namespace

void add_dropped_files_script(WebKitUserContentManager* manager) {
  add_document_start_script(manager, embedded::dropped_files_js.view());
}

void deliver_dropped_files(WebKitWebView* view) {
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
}

}  // namespace shell::gtk
