#pragma once
// Shows a file in the desktop's file manager.
#include <gio/gio.h>

#include <filesystem>

#include "util/result.h"

namespace shell::gtk {

// Asks the file manager on the session bus (org.freedesktop.FileManager1) to open the file's
// folder with the file selected; where none answers, opens the folder with the desktop's default
// handler for folders. Any thread; waits for the answer.
util::Status show_in_file_manager(GDBusConnection* bus, const std::filesystem::path& file);

}  // namespace shell::gtk
