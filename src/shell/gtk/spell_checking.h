#pragma once
// Spell checking of the pages' text fields, with suggestions in the web view's context menu.
#include <webkit2/webkit2.h>

namespace shell::gtk {

// Turns spell checking on for every view of the context, in the languages of the user's locale
// that have a dictionary installed, or in the fallback language when none has.
void enable_spell_checking(WebKitWebContext* context);

}  // namespace shell::gtk
