// The baseline the benchmarks hold the program against: a bare GTK window with a web view, nothing
// else. With --bridge it also has the smallest page bridge of the same shape as the program's: a
// script message handler with reply, registered in an isolated script world and reached through a
// relay script of that world in the top frame, which answers every message at once: with the JSON
// text "b" (what the program's path:basename of "/a/b" gives), or with the error the program gives
// for a command it does not have, so that each of the bench's calls is held against a floor that
// settles the same way. With --show-after MS the window is built hidden and shown MS milliseconds
// later, as the program shows its main window; with --program-renderer it makes the program's
// choice of WebKit renderer for this machine; --size WxH gives the window the size a configuration
// of the program gives its own (900x640 otherwise).
//
//   bare_webview URL [--bridge] [--show-after MS] [--program-renderer] [--size WxH] [--related]
//
// SIGUSR1 opens one more window on URL (for the memory a window adds): with a web process of its
// own as WebKit comes, or with --related, as the program opens a further window of its site, in the
// first window's web process and with its content manager. SIGTERM ends it.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/web/web_renderer.h"

namespace {

using shell::gtk::GObjectPtr;
using shell::gtk::OwnedPtr;

constexpr const char* world = "bare-bridge";

// The relay, as the program's: DOM events from the page, one message per call carrying the
// document's token and address, the answer back as a DOM event: the call's id, whether it resolved,
// and the JSON text or the error.
constexpr const char* relay_script = R"js(
(function () {
  const handler = window.webkit.messageHandlers.bare;
  const token = Array.from(crypto.getRandomValues(new Uint32Array(4)), (n) => n.toString(16)).join("");
  const answer = (id, ok, value) => document.dispatchEvent(
    new CustomEvent("bare-answer", { detail: id + (ok ? " 1" : " 0") + value }));
  document.addEventListener("bare-call", (event) => {
    const detail = event.detail;
    const space = detail.indexOf(" ");
    const id = Number(detail.slice(0, space));
    handler.postMessage(token + "\n" + location.href + "\n" + detail.slice(space + 1)).then(
      (value) => answer(id, true, value), (error) => answer(id, false, error.message));
  });
})();
)js";

// The page's side, as the program's: `window.bareInvoke(cmd, args)` gives a promise of the answer.
constexpr const char* page_script = R"js(
(function () {
  const pending = new Map();
  let nextId = 1;
  document.addEventListener("bare-answer", (event) => {
    const detail = event.detail;
    const space = detail.indexOf(" ");
    const id = Number(detail.slice(0, space));
    const settle = pending.get(id);
    pending.delete(id);
    const value = detail.slice(space + 2);
    if (detail[space + 1] === "1") settle.resolve(JSON.parse(value)); else settle.reject(value);
  });
  window.bareInvoke = (cmd, args) => new Promise((resolve, reject) => {
    const text = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    const id = nextId++;
    pending.set(id, { resolve, reject });
    document.dispatchEvent(new CustomEvent("bare-call", { detail: id + " " + text }));
  });
})();
)js";

struct Options {
  std::string url;
  bool bridge = false;
  guint show_after_ms = 0;
  int width = 900;
  int height = 640;
  bool related = false;
};

// The first window's web view, which --related windows share a web process with.
WebKitWebView* first_view = nullptr;

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer) {
  const std::string text = shell::gtk::take_string(jsc_value_to_string(value));
  if (text.find(R"("cmd":"no_such_command")") != std::string::npos) {
    webkit_script_message_reply_return_error_message(reply, "Command no_such_command not found");
    return TRUE;
  }
  auto answer =
      GObjectPtr<JSCValue>::adopt(jsc_value_new_string(jsc_value_get_context(value), "\"b\""));
  webkit_script_message_reply_return_value(reply, answer.get());
  return TRUE;
}

void add_script(WebKitUserContentManager* manager, const char* source, const char* in_world) {
  OwnedPtr<WebKitUserScript, webkit_user_script_unref> script(
      in_world == nullptr
          ? webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
          : webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, in_world,
                                             nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

GtkWidget* new_view(const Options& options) {
  if (options.related && first_view != nullptr) {
    return GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first_view,
                                   "user-content-manager",
                                   webkit_web_view_get_user_content_manager(first_view), nullptr));
  }
  auto manager = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  if (options.bridge) {
    add_script(manager.get(), relay_script, world);
    add_script(manager.get(), page_script, nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(), "bare",
                                                                           world);
    g_signal_connect(manager.get(), "script-message-with-reply-received::bare",
                     G_CALLBACK(on_message), nullptr);
  }
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(manager.get());
  if (first_view == nullptr) first_view = WEBKIT_WEB_VIEW(view);
  return view;
}

void open_window(const Options& options) {
  GtkWidget* view = new_view(options);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), options.width, options.height);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), options.url.c_str());
  if (options.show_after_ms == 0) {
    gtk_widget_show_all(window);
    return;
  }
  gtk_widget_show(view);
  g_timeout_add(
      options.show_after_ms,
      [](gpointer shown) -> gboolean {
        gtk_widget_show(GTK_WIDGET(shown));
        return G_SOURCE_REMOVE;
      },
      window);
}

}  // namespace

int main(int argc, char** argv) {
  static Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--bridge") == 0) {
      options.bridge = true;
    } else if (std::strcmp(argv[i], "--related") == 0) {
      options.related = true;
    } else if (std::strcmp(argv[i], "--program-renderer") == 0) {
      shell::gtk::choose_web_renderer();
    } else if (std::strcmp(argv[i], "--show-after") == 0 && i + 1 < argc) {
      options.show_after_ms = static_cast<guint>(std::strtoul(argv[++i], nullptr, 10));
    } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      char* rest = nullptr;
      options.width = static_cast<int>(std::strtol(argv[++i], &rest, 10));
      options.height = *rest == 'x' ? static_cast<int>(std::strtol(rest + 1, nullptr, 10)) : 0;
    } else {
      options.url = argv[i];
    }
  }
  if (options.url.empty() || options.width <= 0 || options.height <= 0) {
    g_printerr(
        "usage: bare_webview URL [--bridge] [--show-after MS] [--program-renderer] [--size WxH] "
        "[--related]\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  // The bench site's certificate is made for the run.
  webkit_website_data_manager_set_tls_errors_policy(
      webkit_web_context_get_website_data_manager(webkit_web_context_get_default()),
      WEBKIT_TLS_ERRORS_POLICY_IGNORE);
  open_window(options);
  g_unix_signal_add(
      SIGUSR1,
      [](gpointer) -> gboolean {
        open_window(options);
        return G_SOURCE_CONTINUE;
      },
      nullptr);
  g_unix_signal_add(
      SIGTERM,
      [](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
  gtk_main();
  return 0;
}
