#pragma once
// A page's request for a device or a desktop service, and how the program answers it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

enum class PermissionKind { Camera, Microphone, Screen, Location, Notifications };

struct PermissionRequest {
  // "scheme://host" or "scheme://host:port", as the web engine names the requesting page.
  std::string origin;
  // One or more kinds asked for together (a call for camera and microphone is one request).
  std::vector<PermissionKind> kinds;
};

enum class PermissionVerdict { Allow, Block, Ask };

// The program's side of permission requests. The shell asks `decide` first; on Ask it shows the
// person a prompt and hands the answer to `remember`. Both run on the main thread.
struct PermissionPolicy {
  std::function<PermissionVerdict(const PermissionRequest&)> decide;
  std::function<void(const PermissionRequest&, bool allowed)> remember;
};

}  // namespace shell

namespace shell {

// The stored and printed name of a kind: "camera", "microphone", "screen", "location",
// "notifications".
std::string_view permission_kind_name(PermissionKind kind);
// The kind of a stored name; none for a name of no kind.
std::optional<PermissionKind> permission_kind_named(std::string_view name);
// The question put to the person: "127.0.0.1 wants to use your camera and your microphone".
std::string permission_prompt_text(const PermissionRequest& request);

}  // namespace shell
