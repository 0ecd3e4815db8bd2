#pragma once
// Files dropped on a web view from another program, handed to the page's drop handlers as File
// objects (the engine itself leaves a drop's dataTransfer.files empty).
#include <webkit2/webkit2.h>

namespace shell::gtk {

// Adds the page side to the content manager: it must run in every page the view shows.
void add_dropped_files_script(WebKitUserContentManager* manager);

// Reads the files of each drop from another program on the view and gives them to the page just
// before the engine delivers the drop.
void deliver_dropped_files(WebKitWebView* view);

}  // namespace shell::gtk
