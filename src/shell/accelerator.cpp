/*
 * Parses accelerator text into a modifier bitmask and one key name, and writes a combination back
 * in a canonical order. The text is split at every "+", and each part is tried first against the
 * exact-case modifier table, then as a key: one upper-case letter or digit, F1 to F24, or a named
 * key. When a part is neither, a case-insensitive search finds the accepted spelling to put in the
 * error message. Each failure message quotes the whole input text.
 */
#include "shell/accelerator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <vector>

namespace shell {

namespace {

struct ModifierName {
  std::string_view name;
  Modifier modifier;
};

// Several spellings share a bit, so "Ctrl+Control+K" fails as a modifier that appears twice.
constexpr std::array<ModifierName, 11> modifier_names = {{
    {"CmdOrCtrl", kModControl},
    {"CommandOrControl", kModControl},
    {"Ctrl", kModControl},
    {"Control", kModControl},
    {"Alt", kModAlt},
    {"Option", kModAlt},
    {"Shift", kModShift},
    {"Super", kModSuper},
    {"Meta", kModSuper},
    {"Cmd", kModSuper},
    {"Command", kModSuper},
}};

// Named keys besides letters, digits and F1 to F24.
constexpr std::array<std::string_view, 31> named_keys = {
    "Space", "Tab",    "Enter",    "Backspace",   "Delete", "Insert",   "Escape", "Home",
    "End",   "PageUp", "PageDown", "Up",          "Down",   "Left",     "Right",  "Plus",
    "=",     "-",      "[",        "]",           ";",      "'",        ",",      ".",
    "/",     "\\",     "`",        "PrintScreen", "Pause",  "CapsLock", "NumLock"};

std::optional<Modifier> modifier_of(std::string_view name) {
  for (const auto& entry : modifier_names) {
    if (entry.name == name) return entry.modifier;
  }
  return std::nullopt;
}

bool is_function_key(std::string_view name) {
  if (name.size() < 2 || name.size() > 3 || name[0] != 'F') return false;
  if (!std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  // Rules out a leading zero, so "F0" and "F01" are not keys.
  if (name[1] == '0') return false;
  // Only one or two digits without a leading zero reach this point, so stoi cannot throw; "F25"
  // parses to 25 and is refused.
  const int number = std::stoi(std::string(name.substr(1)));
  return number >= 1 && number <= 24;
}

bool is_key(std::string_view name) {
  // Lower-case letters are not keys; spelling_of turns "k" into "K" for the error message.
  if (name.size() == 1 &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
    return true;
  if (is_function_key(name)) return true;
  return std::find(named_keys.begin(), named_keys.end(), name) != named_keys.end();
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // Compares byte by byte with tolower on unsigned values, so only ASCII letters fold and a length
  // difference fails at once.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The accepted spelling of a name that differs only in case, to say what was meant.
std::optional<std::string> spelling_of(std::string_view part) {
  // Tried in this order: modifiers, single letters, named keys, then function keys; "ctrl" gives
  // "Ctrl".
  for (const auto& entry : modifier_names) {
    if (equal_ignoring_case(entry.name, part)) return std::string(entry.name);
  }
  if (part.size() == 1 && std::isalpha(static_cast<unsigned char>(part[0])))
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(part[0]))));
  for (std::string_view key : named_keys) {
    if (equal_ignoring_case(key, part)) return std::string(key);
  }
  // Only the first character is raised, so "f12" becomes "F12" and passes; "f" alone was already
  // handled above.
  std::string upper(part);
  if (!upper.empty())
    upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
  if (is_function_key(upper)) return upper;
  return std::nullopt;
}

// Empty pieces are kept so the parser can refuse them: "Ctrl++" gives "Ctrl", "" and "", and "A+"
// gives "A" and "".
std::vector<std::string_view> split_at_plus(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = text.find('+', start);
    // With npos as the count, substr takes the rest of the text.
    parts.push_back(text.substr(start, plus == std::string_view::npos ? plus : plus - start));
    if (plus == std::string_view::npos) return parts;
    start = plus + 1;
  }
}

}  // namespace

util::Result<Accelerator> parse_accelerator(std::string_view text) {
  // Appended piece by piece: g++ 12 at -O3 reports a false overlap (-Wrestrict) for "\"" + text.
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '"').append(text).append(1, '"');
  const auto fail = [&quoted](const std::string& why) {
    return util::error("Invalid accelerator " + quoted + ": " + why);
  };
  if (text.empty()) return fail("it is empty");
  // Any whitespace is refused before splitting, so "Ctrl + K" fails here rather than as an unknown
  // name.
  if (std::any_of(text.begin(), text.end(),
                  [](char c) { return std::isspace(static_cast<unsigned char>(c)); }))
    return fail("spaces are not allowed");

  const auto parts = split_at_plus(text);
  Accelerator accelerator;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    const bool last = i + 1 == parts.size();
    // Checked before the modifier lookup, so "Ctrl+" fails here, not as ending with a modifier.
    if (part.empty()) return fail("empty part between \"+\" signs (the + key is written \"Plus\")");
    if (const auto modifier = modifier_of(part)) {
      // A text of modifiers only, such as "Ctrl" or "Ctrl+Shift", fails here.
      if (last) return fail("it ends with the modifier \"" + std::string(part) + "\", not a key");
      if ((accelerator.modifiers & *modifier) != 0)
        return fail("the modifier \"" + std::string(part) + "\" appears twice");
      accelerator.modifiers |= *modifier;
      continue;
    }
    if (!is_key(part)) {
      // "ctrl+K" fails with the hint "Ctrl"; a part with no close spelling, such as "Foo", gets
      // the plain message below.
      if (const auto spelling = spelling_of(part))
        return fail("unknown name \"" + std::string(part) + "\" (names are case-sensitive: \"" +
                    *spelling + "\")");
      return fail("unknown key or modifier \"" + std::string(part) + "\"");
    }
    // A key before the end fails, so "K+Ctrl" and "A+B" are both refused.
    if (!last) return fail("the key \"" + std::string(part) + "\" must come last, alone");
    accelerator.key = std::string(part);
  }
  // The last part either set the key or failed, so a returned accelerator always has a key.
  return accelerator;
}

// Aliases collapse and the order is fixed: "Shift+CmdOrCtrl+K" gives "Ctrl+Shift+K", which parses
// back to an equal accelerator.
std::string to_text(const Accelerator& accelerator) {
  std::string text;
  if (accelerator.modifiers & kModControl) text += "Ctrl+";
  if (accelerator.modifiers & kModAlt) text += "Alt+";
  if (accelerator.modifiers & kModShift) text += "Shift+";
  if (accelerator.modifiers & kModSuper) text += "Super+";
  return text + accelerator.key;
}

}  // namespace shell
