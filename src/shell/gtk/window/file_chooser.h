#pragma once
// The page's file inputs: the person picks files in the GTK file chooser, one chooser at a time.
#include <webkit2/webkit2.h>

namespace shell::gtk {

// Answers the view's file chooser requests for its whole life. A request that comes while the
// view's chooser is open is cancelled, so that a page asking again and again gets one chooser.
// Main thread.
void choose_files_for_uploads(WebKitWebView* view);

}  // namespace shell::gtk
