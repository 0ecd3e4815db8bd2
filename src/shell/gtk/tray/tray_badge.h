#pragma once
// The tray image with the unread count drawn onto it, as docks and phones show it: white figures
// on a red disc in the top right corner.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

#include "shell/gtk/gobject_ptr.h"

namespace shell::gtk {

// A copy of `image` at `size` pixels square with `text` drawn on it; `image` itself at that size
// when the text is empty. Nothing when there is no image.
GObjectPtr<GdkPixbuf> image_with_badge(GdkPixbuf* image, int size, const std::string& text);

}  // namespace shell::gtk
