#pragma once
// Key combinations written as text, in one syntax for menu accelerators and the global shortcut:
// modifier names and one key joined by "+", e.g. "CmdOrCtrl+Shift+K", "Alt+Space", "Super+F1".
//
// The syntax is strict, because a text that is read loosely could grab a different combination
// than the one meant: names are written exactly as listed (letters in upper case, "Plus" for the +
// key), without spaces, each modifier at most once, and exactly one key, last.
#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.h"

namespace shell {

enum Modifier : std::uint8_t {
  kModShift = 1,
  kModControl = 2,
  kModAlt = 4,
  kModSuper = 8,
};
using Modifiers = std::uint8_t;

struct Accelerator {
  Modifiers modifiers = 0;
  // The key's name as accepted by the parser: "K", "7", "F1", "Space", "=", "[", "Plus", ...
  std::string key;

  bool operator==(const Accelerator&) const = default;
};

// "CmdOrCtrl" and "CommandOrControl" stand for Control here, "Option" for Alt; "Super", "Meta",
// "Cmd" and "Command" for the Super (logo) key.
util::Result<Accelerator> parse_accelerator(std::string_view text);

// The canonical text of the combination: modifiers in the order Control, Alt, Shift, Super.
std::string to_text(const Accelerator& accelerator);

}  // namespace shell
