#pragma once
// Files dropped on a web view from another program, handed to the page's drop handlers as File
// objects (the engine itself leaves a drop's dataTransfer.files empty). No file is read here: a
// worker looks at the dropped paths, the page's hidden file input is given them as the engine's
// own files, which the engine reads only when the page reads them, and the drop carries those.
#include <webkit2/webkit2.h>

namespace shell::gtk {

// Adds the page side to the content manager: it must run in every page the view shows.
void add_dropped_files_script(WebKitUserContentManager* manager);

// Stages the files of each drag from another program on the view while it is under way, and gives
// them to the page's handlers of that drag's drop, holding the drop until they are staged (a few
// seconds at most).
void deliver_dropped_files(WebKitWebView* view);

}  // namespace shell::gtk
