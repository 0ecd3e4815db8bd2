#include "shell/site_permission.h"

#include "shell/url.h"

namespace shell {

namespace {

// Each kind once: its stored name and how the prompt names what the page would use.
struct KindWords {
  PermissionKind kind;
  std::string_view name;
  std::string_view used;
};

constexpr KindWords kind_words[] = {
    {PermissionKind::Camera, "camera", "your camera"},
    {PermissionKind::Microphone, "microphone", "your microphone"},
    {PermissionKind::Screen, "screen", "your screen"},
    {PermissionKind::Location, "location", "your location"},
    {PermissionKind::Notifications, "notifications", "desktop notifications"},
};

const KindWords& words_of(PermissionKind kind) {
  for (const KindWords& words : kind_words) {
    if (words.kind == kind) return words;
  }
  return kind_words[0];  // Unreachable: the table names every kind.
}

}  // namespace

std::string_view permission_kind_name(PermissionKind kind) { return words_of(kind).name; }

std::optional<PermissionKind> permission_kind_named(std::string_view name) {
  for (const KindWords& words : kind_words) {
    if (words.name == name) return words.kind;
  }
  return std::nullopt;
}

std::string permission_prompt_text(const PermissionRequest& request) {
  const auto url = parse_url(request.origin);
  std::string text = url && !url->host.empty() ? url->host : request.origin;
  text += " wants to use ";
  for (std::size_t i = 0; i < request.kinds.size(); ++i) {
    if (i > 0) text += i + 1 == request.kinds.size() ? " and " : ", ";
    text += words_of(request.kinds[i]).used;
  }
  return text;
}

}  // namespace shell
