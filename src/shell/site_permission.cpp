#include "shell/site_permission.h"

#include "shell/url.h"

namespace shell {

namespace {

std::string_view what_is_used(PermissionKind kind) {
  switch (kind) {
    case PermissionKind::Camera:
      return "your camera";
    case PermissionKind::Microphone:
      return "your microphone";
    case PermissionKind::Screen:
      return "your screen";
    case PermissionKind::Location:
      return "your location";
    case PermissionKind::Notifications:
      return "desktop notifications";
  }
  return "";
}

}  // namespace

std::string_view permission_kind_name(PermissionKind kind) {
  switch (kind) {
    case PermissionKind::Camera:
      return "camera";
    case PermissionKind::Microphone:
      return "microphone";
    case PermissionKind::Screen:
      return "screen";
    case PermissionKind::Location:
      return "location";
    case PermissionKind::Notifications:
      return "notifications";
  }
  return "";
}

std::string permission_prompt_text(const PermissionRequest& request) {
  const auto url = parse_url(request.origin);
  std::string text = url && !url->host.empty() ? url->host : request.origin;
  text += " wants to use ";
  for (std::size_t i = 0; i < request.kinds.size(); ++i) {
    if (i > 0) text += i + 1 == request.kinds.size() ? " and " : ", ";
    text += what_is_used(request.kinds[i]);
  }
  return text;
}

}  // namespace shell
