/*
 * Reveals a file through the file-manager bus service. If that service gives no reply, it falls
 * back to opening the file's folder with the default handler.
 */
#include "shell/gtk/desktop/file_manager.h"

#include "shell/gtk/desktop/url_launcher.h"
#include "shell/gtk/gobject_ptr.h"

namespace shell::gtk {

namespace {

constexpr int call_timeout_ms = 5000;

std::string file_uri(const std::filesystem::path& path) {
  return take_string(g_filename_to_uri(path.c_str(), nullptr, nullptr));
}

// With no bus or an empty URI, the call is never made. Any error or timeout yields a null reply;
// the error itself is discarded. The empty second argument is the startup id.
bool show_item(GDBusConnection* bus, const std::string& uri) {
  if (bus == nullptr || uri.empty()) return false;
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", uri.c_str());
  OwnedPtr<GVariant, g_variant_unref> reply(g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, nullptr));
  return reply != nullptr;
}

}  // namespace

util::Status show_in_file_manager(GDBusConnection* bus, const std::filesystem::path& file) {
  if (show_item(bus, file_uri(file))) return {};
  // A file at "/home/u/a.txt" falls back to opening the folder "/home/u". An empty folder URI
  // counts as failure.
  const std::string folder = file_uri(file.parent_path());
  if (folder.empty()) return util::error("Cannot name the folder of " + file.string());
  return launch_default_handler(folder);
}

}  // namespace shell::gtk
