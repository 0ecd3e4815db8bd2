/*
 * Packs a handover into one byte string and back. The layout is the working directory, optional
 * fields each after a zero byte, a double zero separator, then the arguments joined by single zero
 * bytes. For example, cwd "/a", token "t" and args {"x","y"} give
 * "/a\0activation-token=t\0\0x\0y".
 */
#include "shell/handover_message.h"

namespace shell {

namespace {

constexpr std::string_view kSeparator{"\0\0", 2};
constexpr std::string_view activation_token_field = "activation-token=";

}  // namespace

std::string encode_handover(const Handover& handover) {
  std::string message = handover.cwd;
  // A field's value can hold no zero byte, and an empty token is no token.
  if (!handover.activation_token.empty() &&
      handover.activation_token.find('\0') == std::string::npos) {
    message += '\0';
    message += activation_token_field;
    message += handover.activation_token;
  }
  message += kSeparator;
  for (std::size_t i = 0; i < handover.args.size(); ++i) {
    // Arguments are joined, not terminated, so an empty list leaves nothing after the separator
    // and decodes back to no arguments.
    if (i > 0) message += '\0';
    message += handover.args[i];
  }
  return message;
}

std::optional<Handover> decode_handover(std::string_view message) {
  const auto separator = message.find(kSeparator);
  // Without a double zero the message is rejected; the head ends at the first one found.
  if (separator == std::string_view::npos) return std::nullopt;
  std::string_view head = message.substr(0, separator);
  const auto cwd_end = head.find('\0');
  Handover handover{.args = {}, .cwd = std::string(head.substr(0, cwd_end))};
  if (cwd_end != std::string_view::npos) {
    for (const std::string& field : split_at_zero_bytes(head.substr(cwd_end + 1))) {
      // Unknown fields are ignored, and when the token field repeats, the last one wins.
      if (field.starts_with(activation_token_field)) {
        handover.activation_token = field.substr(activation_token_field.size());
      }
    }
  }
  handover.args = split_at_zero_bytes(message.substr(separator + kSeparator.size()));
  return handover;
}

std::vector<std::string> split_at_zero_bytes(std::string_view text) {
  std::vector<std::string> parts;
  // An empty text gives no parts rather than one empty part; otherwise n zero bytes give n+1
  // parts.
  if (text.empty()) return parts;
  for (;;) {
    const auto end = text.find('\0');
    parts.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

}  // namespace shell
