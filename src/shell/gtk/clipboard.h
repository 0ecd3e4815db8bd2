#pragma once
// The desktop's clipboard, used natively: the program's own copy and paste, which pages cannot
// reach through their scripts.
#include <webkit2/webkit2.h>

#include <string>

#include "shell/gtk/gobject_ptr.h"

namespace shell::gtk {

// Main thread.
void set_clipboard_text(const std::string& text);

// Asks the clipboard for its text and types it into the web view's focused editable element at
// the caret, as plain text. Nothing happens when the clipboard holds no text. Main thread.
void paste_clipboard_text(const GObjectPtr<WebKitWebView>& view);

}  // namespace shell::gtk
