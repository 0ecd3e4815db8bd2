/*
 * Serves compiled-in, Brotli-compressed files through a custom scheme registered on a web context.
 * Each request's path is matched against the file list. A matching file is decompressed into a
 * buffer of its recorded original size and handed to WebKit as a memory stream, with a MIME type
 * taken from the file's ending. An unknown path, or a file that fails to decompress, gets a
 * not-found error. The scheme is also registered as secure with the context's security manager.
 */
#include "shell/gtk/web/local_scheme.h"

#include <brotli/decode.h>

#include <string>

#include "shell/access_list.h"
#include "shell/gtk/gobject_ptr.h"

namespace shell::gtk {

namespace {

struct Files {
  // A span views the files and does not own them, so the files must stay valid as long as the
  // context keeps the scheme.
  std::span<const EmbeddedFile> files;
};

// Decides by the path's ending alone: "/app.mjs" gives text/javascript. Any ending not listed
// here, and a path with none, gives application/octet-stream.
const char* mime_type(std::string_view path) {
  if (path.ends_with(".html") || path.ends_with(".htm")) return "text/html";
  if (path.ends_with(".js") || path.ends_with(".mjs")) return "text/javascript";
  if (path.ends_with(".css")) return "text/css";
  if (path.ends_with(".json")) return "application/json";
  if (path.ends_with(".svg")) return "image/svg+xml";
  if (path.ends_with(".png")) return "image/png";
  return "application/octet-stream";
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& files = static_cast<Files*>(data)->files;
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  for (const EmbeddedFile& file : files) {
    if (path != file.path) continue;
    // The decoder writes at most original_size bytes and sets size to what it produced. A failed
    // decode leaves the loop through break and ends as not found, like an unknown path.
    std::string content(file.original_size, '\0');
    size_t size = content.size();
    if (BrotliDecoderDecompress(file.brotli.size, file.brotli.bytes().data(), &size,
                                reinterpret_cast<uint8_t*>(content.data())) !=
        BROTLI_DECODER_RESULT_SUCCESS) {
      break;
    }
    content.resize(size);
    // g_bytes_new copies the decoded bytes, so the stream stays readable after content is freed
    // when serve returns.
    OwnedPtr<GBytes, g_bytes_unref> bytes(g_bytes_new(content.data(), content.size()));
    auto stream =
        GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(content.size()),
                                     mime_type(path));
    return;
  }
  GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No such file: %s", path.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

}  // namespace

void register_local_scheme(WebKitWebContext* context, std::span<const EmbeddedFile> files) {
  webkit_web_context_register_uri_scheme(context, std::string(local_scheme).c_str(), serve,
                                         new Files{files},
                                         [](gpointer data) { delete static_cast<Files*>(data); });
  // Registering the scheme as secure lets its pages count as a secure context.
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), std::string(local_scheme).c_str());
}

}  // namespace shell::gtk
