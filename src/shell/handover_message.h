#pragma once
// What a later launch hands to the running instance: its working directory, two zero bytes, then
// its arguments joined by single zero bytes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct Handover {
  std::vector<std::string> args;
  // Empty when the launch could not tell its working directory.
  std::string cwd;

  bool operator==(const Handover&) const = default;
};

std::string encode_handover(const Handover& handover);
// "a\0b" gives {"a", "b"}; the empty text gives nothing.
std::vector<std::string> split_at_zero_bytes(std::string_view text);
// Splits at the first two zero bytes; nothing when there are none. An empty argument part gives
// no arguments.
std::optional<Handover> decode_handover(std::string_view message);

}  // namespace shell
