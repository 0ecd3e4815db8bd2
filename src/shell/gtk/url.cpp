/*
 * Parses text with GLib's URI parser into a Url of scheme, host (empty when the address has none)
 * and the text as given, or nothing when it does not parse.
 */
#include "shell/url.h"

#include <glib.h>

#include "shell/gtk/gobject_ptr.h"

namespace shell {

std::optional<Url> parse_url(std::string_view text) {
  const std::string owned(text);
  gtk::ErrorSlot error;
  GUri* uri = g_uri_parse(owned.c_str(), G_URI_FLAGS_ENCODED, error.out());
  if (uri == nullptr) return std::nullopt;
  Url url{g_uri_get_scheme(uri), g_uri_get_host(uri) != nullptr ? g_uri_get_host(uri) : "", owned};
  g_uri_unref(uri);
  return url;
}

}  // namespace shell
