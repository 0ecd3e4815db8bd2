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
// Splits at the first two zero bytes; nothing when there are none. An empty argument part gives
// no arguments.
std::optional<Handover> decode_handover(std::string_view message);

}  // namespace shell
