#pragma once
// Spell checking of the pages' text fields, with suggestions in the web view's context menu.
#include <webkit2/webkit2.h>

#include "shell/gtk/menus/spelling_choice.h"

namespace shell::gtk {

// Turns spell checking on for every view of the view's context once the view's first page has
// loaded, in the languages the choice gives. Loading the dictionaries takes tens of milliseconds,
// which start-up does not wait for.
void enable_spell_checking_after_first_load(WebKitWebView* view, SpellingChoice& choice);

}  // namespace shell::gtk
