/*
 * Translates a parsed accelerator into a GDK key symbol and modifier mask. Key names that differ
 * from X's symbol names go through a table, single upper-case letters are lowered, and every other
 * name goes to GDK's name lookup unchanged.
 */
#include "shell/gtk/desktop/key_names.h"

#include <map>
#include <string>

namespace shell::gtk {

namespace {

// The parser's key names whose key symbol is named differently.
const std::map<std::string, std::string, std::less<>>& symbol_names() {
  // The table is built once, on first use. std::less<> lets lookups compare directly against the
  // key's string.
  static const std::map<std::string, std::string, std::less<>> names = {
      {"Space", "space"},
      {"Enter", "Return"},
      {"Backspace", "BackSpace"},
      {"PageUp", "Page_Up"},
      {"PageDown", "Page_Down"},
      {"Plus", "plus"},
      {"=", "equal"},
      {"-", "minus"},
      {"[", "bracketleft"},
      {"]", "bracketright"},
      {";", "semicolon"},
      {"'", "apostrophe"},
      {",", "comma"},
      {".", "period"},
      {"/", "slash"},
      {"\\", "backslash"},
      {"`", "grave"},
      {"PrintScreen", "Print"},
      {"CapsLock", "Caps_Lock"},
      {"NumLock", "Num_Lock"},
  };
  return names;
}

// "Enter" resolves through the table to the symbol "Return". "A" resolves to the symbol of "a".
// "F5" is looked up as it stands.
guint keyval_of(const std::string& key) {
  if (const auto found = symbol_names().find(key); found != symbol_names().end())
    return gdk_keyval_from_name(found->second.c_str());
  // Letters are bound by their lower-case symbol, as GTK's accelerators are.
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z')
    return gdk_keyval_to_lower(gdk_keyval_from_name(key.c_str()));
  return gdk_keyval_from_name(key.c_str());
}

}  // namespace

// Each of the four modifier flags maps to its GDK mask; any other bit in the accelerator is left
// out.
KeyCombination key_combination(const Accelerator& accelerator) {
  unsigned modifiers = 0;
  if (accelerator.modifiers & kModShift) modifiers |= GDK_SHIFT_MASK;
  if (accelerator.modifiers & kModControl) modifiers |= GDK_CONTROL_MASK;
  if (accelerator.modifiers & kModAlt) modifiers |= GDK_MOD1_MASK;
  if (accelerator.modifiers & kModSuper) modifiers |= GDK_SUPER_MASK;
  return {keyval_of(accelerator.key), static_cast<GdkModifierType>(modifiers)};
}

}  // namespace shell::gtk
