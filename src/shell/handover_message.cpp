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
  std::string_view rest = message.substr(separator + kSeparator.size());
  if (rest.empty()) return handover;
  for (;;) {
    const auto end = rest.find('\0');
    handover.args.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return handover;
}

}  // namespace shell
