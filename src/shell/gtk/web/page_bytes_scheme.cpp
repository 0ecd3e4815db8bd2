/*
 * Registers a custom scheme that takes binary uploads from pages, one POST per piece. serve splits
 * the path into a ticket and a kind ("more" or "last") and refuses anything that is not a POST
 * from a known window. It then passes the ticket to ByteTickets::upload together with a factory
 * that opens the request body. RequestBody reads that body asynchronously, at most 1 MiB per read,
 * and ends the request through finish: an empty response on success, a permission-denied error
 * otherwise. A RequestBody destroyed before finish was called answers the request with an error
 * itself.
 */
#include "shell/gtk/web/page_bytes_scheme.h"

#include <string>

#include "shell/byte_tickets.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/web/bridge.h"
#include "shell/gtk/window/gtk_window.h"

namespace shell::gtk {

namespace {

// Large enough that a read costs little, small enough that no read holds the main loop for long.
constexpr gsize piece_size = 1 << 20;

// The body of one upload request, read asynchronously on the main loop.
class RequestBody final : public UploadBody {
 public:
  // stream_ takes over the reference passed in. request_ takes its own reference, so the request
  // stays alive until the body is gone.
  RequestBody(WebKitURISchemeRequest* request, GInputStream* stream)
      : request_(GObjectPtr<WebKitURISchemeRequest>::share(request)),
        stream_(GObjectPtr<GInputStream>::adopt(stream)),
        cancel_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {}

  // The cancellable stops any read still under way, and a body that was never finished still
  // answers its request.
  ~RequestBody() override {
    g_cancellable_cancel(cancel_.get());
    if (!finished_) finish(util::error("The transfer was dropped"));
  }

  // Each call starts one read of at most piece_size bytes. At the end of the stream GIO delivers
  // an empty GBytes, which reaches done as a zero-length piece. done is moved to the heap here and
  // freed in on_read.
  void read(std::function<void(Piece)> done) override {
    g_input_stream_read_bytes_async(stream_.get(), piece_size, G_PRIORITY_DEFAULT, cancel_.get(),
                                    on_read, new std::function<void(Piece)>(std::move(done)));
  }

  // Sets finished_ first, so the destructor does not answer the same request a second time.
  void finish(const util::Status& status) override {
    finished_ = true;
    if (status) {
      auto empty = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new());
      webkit_uri_scheme_request_finish(request_.get(), empty.get(), 0, "text/plain");
    } else {
      refuse(request_.get(), status.error());
    }
  }

  static void refuse(WebKitURISchemeRequest* request, const std::string& reason) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, reason.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
  }

 private:
  // Takes back ownership of the heap callback. A failed or cancelled read reports only GIO's error
  // message.
  static void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::function<void(Piece)>> done(
        static_cast<std::function<void(Piece)>*>(data));
    ErrorSlot error;
    OwnedPtr<GBytes, g_bytes_unref> bytes(
        g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, error.out()));
    if (!bytes) return (*done)(util::error(error.message()));
    gsize size = 0;
    const void* start = g_bytes_get_data(bytes.get(), &size);
    // The bytes stay alive until the worker that writes them lets go.
    std::shared_ptr<GBytes> keep(bytes.release(), g_bytes_unref);
    (*done)(ReadBytes{std::span(static_cast<const std::byte*>(start), size), std::move(keep)});
  }

  GObjectPtr<WebKitURISchemeRequest> request_;
  GObjectPtr<GInputStream> stream_;
  GObjectPtr<GCancellable> cancel_;
  bool finished_ = false;
};

struct Uploads {
  ByteTickets& tickets;
  LabelOfView label_of;
};

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const Uploads& uploads = *static_cast<Uploads*>(data);
  // "/<ticket>/more" or "/<ticket>/last".
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  const std::string_view path = raw_path != nullptr ? raw_path : "";
  const auto slash = path.rfind('/');
  const bool well_formed = path.starts_with('/') && slash != 0 && slash != std::string_view::npos;
  const std::string ticket(well_formed ? path.substr(1, slash - 1) : "");
  const std::string_view kind = well_formed ? path.substr(slash + 1) : "";
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const std::string label = uploads.label_of(webkit_uri_scheme_request_get_web_view(request));
  // Every check that fails here gets the same reason. Example: "/abc/last" gives ticket "abc" and
  // kind "last", while "/last" (slash at 0) and "abc/last" (no leading slash) leave kind empty and
  // are refused. "//last" passes with an empty ticket, which ByteTickets then judges.
  if (method == nullptr || std::string_view(method) != "POST" || label.empty() ||
      (kind != "more" && kind != "last")) {
    return RequestBody::refuse(request, "Unknown or expired ticket");
  }
  const UploadPiece piece = kind == "last" ? UploadPiece::Last : UploadPiece::More;
  // The body is opened only for a ticket that allows it: nothing else a page sends here is read.
  auto accepted = uploads.tickets.upload(ticket, label, piece, [request] {
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    // An empty body comes as no stream at all.
    if (stream == nullptr) stream = g_memory_input_stream_new();
    return std::make_unique<RequestBody>(request, stream);
  });
  // The reason ByteTickets gives becomes the error text of the refused request.
  if (!accepted) RequestBody::refuse(request, accepted.error());
}

}  // namespace

// Uploads keeps tickets by reference and label_of by value. WebKit deletes Uploads when it drops
// the registration.
void register_page_bytes_scheme(WebKitWebContext* context, ByteTickets& tickets,
                                LabelOfView label_of) {
  webkit_web_context_register_uri_scheme(context, page_bytes_scheme, serve,
                                         new Uploads{tickets, std::move(label_of)},
                                         [](gpointer data) { delete static_cast<Uploads*>(data); });
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), page_bytes_scheme);
}

}  // namespace shell::gtk
