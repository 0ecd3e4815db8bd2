#include "shell/gtk/window/dropped_files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/dropped_paths.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/web/page_function.h"
#include "shell/gtk/web/webview.h"
#include "shell/shell_scripts.h"
#include "util/random_token.h"

namespace shell::gtk {

namespace {

// The staging of the latest drag from another program (owned by the view).
constexpr const char* staging_key = "harlune-drop-staging";
// How long a drop waits for its files to be staged before the engine gets it without them: a file
// system that does not answer must not keep the page from its drop for ever.
constexpr guint staging_limit_ms = 3000;
// The start of the hidden input's accept value, by which its chooser request is known.
constexpr const char* marker_prefix = "application/x-harlune-drop-";

enum class Phase {
  // A worker looks at the dropped paths.
  Examining,
  // The page's hidden file input asked for a chooser; the answer names the files.
  Choosing,
  // The input holds the files; the drop may come.
  Staged,
  // The drop was delivered, or given up on.
  Over,
};

struct HeldDrop {
  gint x;
  gint y;
  guint time;
};

void remove_source(guint& source) {
  if (source != 0) g_source_remove(source);
  source = 0;
}

struct Staging {
  Staging(GtkWidget* owner, GdkDragContext* context, std::uint64_t number)
      : view(owner), drag(GObjectPtr<GdkDragContext>::share(context)), generation(number) {}

  // The view that owns this staging.
  GtkWidget* view;
  // The drag the files belong to: only its drop gets them.
  GObjectPtr<GdkDragContext> drag;
  // Tells this staging apart from later ones, for work that ends after it was replaced.
  std::uint64_t generation;
  Phase phase = Phase::Examining;
  std::vector<std::string> files;
  // The hidden input's accept value for this staging: unguessable, so that no other chooser
  // request is taken for it.
  std::string marker;
  // The engine forgets a drag when its leave is not followed by the drop in the same turn of the
  // main loop: a drop held until its files are staged holds its leave too, and both go on together.
  std::optional<guint> held_leave;
  guint leave_release = 0;
  std::optional<HeldDrop> held_drop;
  guint limit = 0;
  // Set while held signals are emitted again, so that they pass to the engine.
  bool releasing = false;

  ~Staging() {
    remove_source(leave_release);
    remove_source(limit);
  }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
};

Staging* staging_of(GtkWidget* view) {
  return static_cast<Staging*>(g_object_get_data(G_OBJECT(view), staging_key));
}

// The view's staging if it belongs to `context`'s drag and is not over.
Staging* staging_for(GtkWidget* view, GdkDragContext* context) {
  Staging* staging = staging_of(view);
  if (staging == nullptr || staging->drag.get() != context || staging->phase == Phase::Over) {
    return nullptr;
  }
  return staging;
}

void call_in_page(GtkWidget* view, std::string_view body,
                  std::vector<PageArgument> arguments = {}) {
  call_page_function(WEBKIT_WEB_VIEW(view), body, arguments);
}

// Emits the held leave and drop again, as GTK gave them, now for the engine. The drop's handlers
// end the staging.
void release_held(Staging& staging) {
  remove_source(staging.leave_release);
  remove_source(staging.limit);
  const auto leave = std::exchange(staging.held_leave, std::nullopt);
  const auto drop = std::exchange(staging.held_drop, std::nullopt);
  const GObjectPtr<GdkDragContext> drag = staging.drag;
  GtkWidget* view = staging.view;
  staging.releasing = true;
  if (leave) g_signal_emit_by_name(view, "drag-leave", drag.get(), *leave);
  gboolean handled = FALSE;
  if (drop) {
    g_signal_emit_by_name(view, "drag-drop", drag.get(), drop->x, drop->y, drop->time, &handled);
  }
  staging.releasing = false;
}

// A leave held in case a drop follows in the same turn: none did, so it goes on alone.
gboolean on_leave_alone(gpointer data) {
  auto& staging = *static_cast<Staging*>(data);
  staging.leave_release = 0;
  if (staging.held_drop) return G_SOURCE_REMOVE;
  const auto leave = std::exchange(staging.held_leave, std::nullopt);
  staging.releasing = true;
  if (leave) g_signal_emit_by_name(staging.view, "drag-leave", staging.drag.get(), *leave);
  staging.releasing = false;
  return G_SOURCE_REMOVE;
}

// The files were not staged in time: the drop goes on without them.
gboolean on_limit(gpointer data) {
  auto& staging = *static_cast<Staging*>(data);
  staging.limit = 0;
  release_held(staging);
  return G_SOURCE_REMOVE;
}

void on_chosen(Staging& staging, WebKitFileChooserRequest* request) {
  std::vector<const char*> names;
  for (const std::string& file : staging.files) names.push_back(file.c_str());
  names.push_back(nullptr);
  // The answer reaches the page before anything sent after it, the drop included.
  webkit_file_chooser_request_select_files(request, names.data());
  staging.files = {};
  staging.phase = Phase::Staged;
  if (staging.held_drop) release_held(staging);
}

// The examined paths, back on the main loop: the page's hidden input asks for them.
void on_examined(Staging& staging, std::vector<std::string> files) {
  if (staging.phase != Phase::Examining) return;
  if (files.empty()) {
    staging.phase = Phase::Over;
    if (staging.held_drop) release_held(staging);
    return;
  }
  staging.files = std::move(files);
  staging.phase = Phase::Choosing;
  staging.marker = std::string(marker_prefix) + util::random_token();
  // The engine runs the script as if the person had clicked, so that the input may ask.
  call_in_page(staging.view, "window.__seloStageDroppedFiles(marker)",
               {{"marker", staging.marker}});
}

// What the worker looks at, and what it found.
struct Examination {
  GWeakRef view;
  std::uint64_t generation;
  std::vector<std::string> paths;
  std::vector<std::string> files;

  Examination(GtkWidget* owner, std::uint64_t of, std::vector<std::string> named)
      : generation(of), paths(std::move(named)) {
    g_weak_ref_init(&view, owner);
  }
  ~Examination() { g_weak_ref_clear(&view); }
  Examination(const Examination&) = delete;
  Examination& operator=(const Examination&) = delete;
};

void examine_in_thread(GTask*, gpointer, gpointer data, GCancellable*) {
  auto& examination = *static_cast<Examination*>(data);
  examination.files = readable_files(examination.paths);
}

void on_examination_done(GObject*, GAsyncResult* result, gpointer) {
  auto& examination = *static_cast<Examination*>(g_task_get_task_data(G_TASK(result)));
  auto view =
      GObjectPtr<GtkWidget>::adopt(static_cast<GtkWidget*>(g_weak_ref_get(&examination.view)));
  if (!view) return;
  Staging* staging = staging_of(view.get());
  if (staging != nullptr && staging->generation == examination.generation) {
    on_examined(*staging, std::move(examination.files));
  }
}

// On GLib's thread pool rather than the program's runtime: an examination waits as long as the file
// system does, and the runtime's workers are joined when the program ends, which must not wait for
// a file system that does not answer.
void examine(Staging& staging, std::vector<std::string> paths) {
  auto task = GObjectPtr<GTask>::adopt(g_task_new(nullptr, nullptr, on_examination_done, nullptr));
  g_task_set_task_data(task.get(),
                       new Examination(staging.view, staging.generation, std::move(paths)),
                       [](gpointer data) { delete static_cast<Examination*>(data); });
  g_task_run_in_thread(task.get(), examine_in_thread);
}

void on_drag_data_received(GtkWidget* view, GdkDragContext* context, gint, gint,
                           GtkSelectionData* data, guint, guint, gpointer) {
  // Only a drag from another program names files the person chose to give the page; a drag that
  // starts in the page could name any file.
  if (gtk_drag_get_source_widget(context) != nullptr) return;
  // The engine asks for the drag's data more than once.
  Staging* current = staging_of(view);
  if (current != nullptr && current->drag.get() == context) return;
  OwnedPtr<gchar*, g_strfreev> uris(gtk_selection_data_get_uris(data));
  if (uris == nullptr) return;
  std::vector<std::string> paths;
  for (gchar** uri = uris.get(); *uri != nullptr; ++uri) {
    GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr));
    if (path != nullptr) paths.emplace_back(path.get());
  }
  static std::uint64_t generations = 0;
  auto* staging = new Staging(view, context, ++generations);
  g_object_set_data_full(G_OBJECT(view), staging_key, staging,
                         [](gpointer p) { delete static_cast<Staging*>(p); });
  examine(*staging, std::move(paths));
}

void on_drag_leave(GtkWidget* view, GdkDragContext* context, guint time, gpointer) {
  Staging* staging = staging_for(view, context);
  if (staging == nullptr || staging->releasing || staging->phase == Phase::Staged) return;
  g_signal_stop_emission_by_name(view, "drag-leave");
  staging->held_leave = time;
  remove_source(staging->leave_release);
  staging->leave_release = g_idle_add(on_leave_alone, staging);
}

gboolean on_drag_drop(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time,
                      gpointer) {
  Staging* staging = staging_for(view, context);
  if (staging == nullptr) return FALSE;
  if (staging->phase == Phase::Staged) {
    staging->phase = Phase::Over;
    // Sent before the engine passes the drop on, so that the page's drop carries the files, and
    // taken back once it did, so that no later drop does (the page never sees a drop that lands
    // in a frame).
    call_in_page(view, "window.__seloArmDroppedFiles(true)");
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer data) {
          call_in_page(GTK_WIDGET(data), "window.__seloArmDroppedFiles(false)");
          return G_SOURCE_REMOVE;
        },
        g_object_ref(view), g_object_unref);
    return FALSE;
  }
  if (staging->releasing) {
    staging->phase = Phase::Over;
    return FALSE;
  }
  staging->held_drop = HeldDrop{x, y, time};
  if (staging->limit == 0) staging->limit = g_timeout_add(staging_limit_ms, on_limit, staging);
  return TRUE;
}

gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
  const gchar* const* types = webkit_file_chooser_request_get_mime_types(request);
  const bool ours =
      types != nullptr && types[0] != nullptr && g_str_has_prefix(types[0], marker_prefix);
  if (!ours) return FALSE;
  Staging* staging = staging_of(GTK_WIDGET(view));
  if (staging != nullptr && staging->phase == Phase::Choosing && staging->marker == types[0]) {
    on_chosen(*staging, request);
  } else {
    // A staging that ended, or a page that made up a marker: no chooser, no files.
    webkit_file_chooser_request_cancel(request);
  }
  return TRUE;
}

}  // namespace

void add_dropped_files_script(WebKitUserContentManager* manager) {
  add_document_start_script(manager, embedded::dropped_files_js.view());
}

void deliver_dropped_files(WebKitWebView* view) {
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), nullptr);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), nullptr);
}

}  // namespace shell::gtk
