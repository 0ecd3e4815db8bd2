#pragma once
// The wire form of a page's call: a JSON text {"cmd": name, "args": {...}}.
#include <string>
#include <string_view>

#include "util/json_read.h"
#include "util/result.h"

namespace shell {

struct BridgeMessage {
  std::string name;
  util::Json args;
};

// Arrays that hold only integers 0 to 255 come out as binary values, so a file's bytes sent by a
// page cost one byte each instead of one JSON value each. Nesting deeper than a few hundred levels
// is refused.
util::Result<BridgeMessage> parse_bridge_message(std::string_view text);

// Messages larger than this travel in parts; see the relay script.
inline constexpr std::size_t bridge_part_size = 1 << 20;

}  // namespace shell
