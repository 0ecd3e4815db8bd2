#include "shell/gtk/window/permission_prompt.h"

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/gobject_ptr.h"
#include "shell/url.h"

namespace shell::gtk {

namespace {

// A page that repeats its request while the prompt is open waits for the same answer, up to this
// many times; beyond that, and for any other request meanwhile, it is refused at once, so that
// nothing piles up behind the one prompt.
constexpr std::size_t max_waiting_requests = 8;

struct Prompts {
  explicit Prompts(std::shared_ptr<const PermissionPolicy> policy) : policy(std::move(policy)) {}
  Prompts(const Prompts&) = delete;
  Prompts& operator=(const Prompts&) = delete;

  std::shared_ptr<const PermissionPolicy> policy;
  // The open prompt, owned by GTK; null when none is open.
  GtkWidget* dialog = nullptr;
  PermissionRequest asked;
  std::vector<GObjectPtr<WebKitPermissionRequest>> waiting;

  ~Prompts() {
    if (dialog == nullptr) return;
    g_signal_handlers_disconnect_by_data(dialog, this);
    gtk_widget_destroy(std::exchange(dialog, nullptr));
  }
};

std::vector<PermissionKind> kinds_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) return {PermissionKind::Screen};
    std::vector<PermissionKind> kinds;
    if (webkit_user_media_permission_is_for_video_device(media))
      kinds.push_back(PermissionKind::Camera);
    if (webkit_user_media_permission_is_for_audio_device(media))
      kinds.push_back(PermissionKind::Microphone);
    return kinds;
  }
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {PermissionKind::Location};
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return {PermissionKind::Notifications};
  return {};
}

// "scheme://host[:port]" of the page the view shows; the engine does not name the requesting frame,
// and frames may ask only for what the page delegated to them.
std::string origin_of(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  if (uri == nullptr) return {};
  const auto parsed = parse_url(uri);
  return parsed ? parsed->origin : std::string();
}

void settle(WebKitPermissionRequest* request, bool allowed) {
  if (allowed) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
}

bool same_request(const PermissionRequest& a, const PermissionRequest& b) {
  return a.origin == b.origin && a.kinds == b.kinds;
}

void on_prompt_answered(GtkDialog*, gint response, gpointer data) {
  auto& prompts = *static_cast<Prompts*>(data);
  const bool allowed = response == GTK_RESPONSE_ACCEPT;
  // Closing the prompt without choosing refuses this time and is not remembered.
  if (response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT)
    prompts.policy->remember(prompts.asked, allowed);
  for (const auto& request : prompts.waiting) settle(request.get(), allowed);
  prompts.waiting.clear();
  GtkWidget* dialog = std::exchange(prompts.dialog, nullptr);
  g_signal_handlers_disconnect_by_data(dialog, data);
  gtk_widget_destroy(dialog);
}

// GTK destroys the prompt with its window; the requests it held are then refused as they go.
void on_prompt_destroyed(GtkWidget*, gpointer data) {
  auto& prompts = *static_cast<Prompts*>(data);
  prompts.dialog = nullptr;
  prompts.waiting.clear();
}

void open_prompt(WebKitWebView* view, Prompts& prompts, PermissionRequest asked,
                 WebKitPermissionRequest* request) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  const std::string text = permission_prompt_text(asked);
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                             GTK_BUTTONS_NONE, "%s", text.c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Block", GTK_RESPONSE_REJECT, "_Allow",
                         GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_title(GTK_WINDOW(dialog), text.c_str());
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  prompts.dialog = dialog;
  prompts.asked = std::move(asked);
  prompts.waiting.push_back(GObjectPtr<WebKitPermissionRequest>::share(request));
  g_signal_connect(dialog, "response", G_CALLBACK(on_prompt_answered), &prompts);
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_prompt_destroyed), &prompts);
  gtk_widget_show(dialog);
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               gpointer data) {
  auto& prompts = *static_cast<Prompts*>(data);
  PermissionRequest asked{origin_of(view), kinds_of(request)};
  // Other kinds (pointer lock, clipboard, media keys, ...) keep the engine's own handling.
  if (asked.kinds.empty()) return FALSE;
  if (!prompts.policy) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  switch (prompts.policy->decide(asked)) {
    case PermissionVerdict::Allow:
      webkit_permission_request_allow(request);
      return TRUE;
    case PermissionVerdict::Block:
      webkit_permission_request_deny(request);
      return TRUE;
    case PermissionVerdict::Ask:
      break;
  }
  if (prompts.dialog == nullptr) {
    open_prompt(view, prompts, std::move(asked), request);
  } else if (same_request(asked, prompts.asked) && prompts.waiting.size() < max_waiting_requests) {
    prompts.waiting.push_back(GObjectPtr<WebKitPermissionRequest>::share(request));
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

}  // namespace

void handle_permission_requests(WebKitWebView* view,
                                std::shared_ptr<const PermissionPolicy> policy) {
  g_signal_connect_data(
      view, "permission-request", G_CALLBACK(on_permission_request), new Prompts(std::move(policy)),
      [](gpointer data, GClosure*) { delete static_cast<Prompts*>(data); }, GConnectFlags{});
}

}  // namespace shell::gtk
