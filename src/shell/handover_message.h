#pragma once
// What a later launch hands to the running instance: its working directory, then any named fields
// ("name=value", each after a single zero byte), two zero bytes, then its arguments joined by
// single zero bytes.
//
// The fields sit where older instances read the working directory, which ends for them at its
// first zero byte; a message without fields is what older launches send. So an older instance
// takes a newer launch's directory and arguments as they are, and fields this version does not
// know are passed over.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct Handover {
  std::vector<std::string> args;
  // Empty when the launch could not tell its working directory.
  std::string cwd;
  // The desktop's token for bringing a window forward on the launch's behalf, as its launcher
  // gave it (XDG_ACTIVATION_TOKEN or DESKTOP_STARTUP_ID); empty when it gave none. Not checked
  // here: see shell/activation_token.h.
  std::string activation_token = {};

  bool operator==(const Handover&) const = default;
};

std::string encode_handover(const Handover& handover);
// "a\0b" gives {"a", "b"}; the empty text gives nothing.
std::vector<std::string> split_at_zero_bytes(std::string_view text);
// Splits at the first two zero bytes; nothing when there are none. An empty argument part gives
// no arguments.
std::optional<Handover> decode_handover(std::string_view message);

}  // namespace shell
