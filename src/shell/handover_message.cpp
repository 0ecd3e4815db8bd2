#include "shell/handover_message.h"

namespace shell {

namespace {

constexpr std::string_view kSeparator{"\0\0", 2};

}  // namespace

std::string encode_handover(const Handover& handover) {
  std::string message = handover.cwd;
  message += kSeparator;
  for (std::size_t i = 0; i < handover.args.size(); ++i) {
    if (i > 0) message += '\0';
    message += handover.args[i];
  }
  return message;
}

std::optional<Handover> decode_handover(std::string_view message) {
  const auto separator = message.find(kSeparator);
  if (separator == std::string_view::npos) return std::nullopt;
  Handover handover{.args = {}, .cwd = std::string(message.substr(0, separator))};
  handover.args = split_at_zero_bytes(message.substr(separator + kSeparator.size()));
  return handover;
}

std::vector<std::string> split_at_zero_bytes(std::string_view text) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  for (;;) {
    const auto end = text.find('\0');
    parts.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

}  // namespace shell
