// The floor for bytes from a page (page_bytes_bench.py): a bare GTK window with a web view that
// opens the given page and registers one URI scheme, "bare-bytes". A POST to
// "bare-bytes://upload/<name>" has its body read on the main loop a megabyte at a time and written
// to <folder>/<name>; the request is answered once the file is complete. Nothing else: no bridge,
// no tickets, no part files. It draws with the renderer the program chooses for the machine.
//
//     bare_page_bytes URL FOLDER
#include <fcntl.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <string>

#include "shell/gtk/web/web_renderer.h"

namespace {

struct Upload {
  WebKitURISchemeRequest* request;
  GInputStream* body;
  int file;
};

void end(Upload* upload, const char* failure) {
  ::close(upload->file);
  if (failure == nullptr) {
    GInputStream* empty = g_memory_input_stream_new();
    webkit_uri_scheme_request_finish(upload->request, empty, 0, "text/plain");
    g_object_unref(empty);
  } else {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, failure);
    webkit_uri_scheme_request_finish_error(upload->request, error);
    g_error_free(error);
  }
  g_object_unref(upload->body);
  g_object_unref(upload->request);
  delete upload;
}

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto* upload = static_cast<Upload*>(data);
  GError* error = nullptr;
  GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  if (bytes == nullptr) {
    std::fprintf(stderr, "read: %s\n", error->message);
    g_error_free(error);
    return end(upload, "read failed");
  }
  gsize size = 0;
  const auto* start = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  bool written = true;
  for (gsize done = 0; done < size && written;) {
    const ssize_t step = ::write(upload->file, start + done, size - done);
    written = step > 0;
    if (written) done += static_cast<gsize>(step);
  }
  g_bytes_unref(bytes);
  if (!written) return end(upload, "write failed");
  if (size == 0) return end(upload, nullptr);
  g_input_stream_read_bytes_async(upload->body, 1 << 20, G_PRIORITY_DEFAULT, nullptr, on_read,
                                  upload);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const std::string& folder = *static_cast<std::string*>(data);
  char* base = g_path_get_basename(webkit_uri_scheme_request_get_path(request));
  const std::string name = base;
  g_free(base);
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (body == nullptr) body = g_memory_input_stream_new();
  const std::string path = folder + "/" + name;
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  auto* upload = new Upload{WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), body, file};
  if (file < 0) return end(upload, "open failed");
  g_input_stream_read_bytes_async(body, 1 << 20, G_PRIORITY_DEFAULT, nullptr, on_read, upload);
}

}  // namespace

int main(int argc, char** argv) {
  shell::gtk::choose_web_renderer();
  gtk_init(&argc, &argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s URL FOLDER\n", argv[0]);
    return 2;
  }
  static std::string folder = argv[2];
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_website_data_manager_set_tls_errors_policy(
      webkit_web_context_get_website_data_manager(context), WEBKIT_TLS_ERRORS_POLICY_IGNORE);
  webkit_web_context_register_uri_scheme(context, "bare-bytes", serve, &folder, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), "bare-bytes");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 900, 640);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
