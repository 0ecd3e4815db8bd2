#include "app/permissions.h"

#include "util/main_window_label.h"

namespace app {

// Only the main window's label is listed, so windows built under other labels are not matched by
// this entry. A command a page needs must be named in the list below before pages can call it.
shell::AccessList page_access_list() {
  return shell::AccessList({{
      {util::main_window_label},
      {"https://*.*"},
      {
          "window:close",
          "window:is_fullscreen",
          "window:maximize",
          "window:minimize",
          "window:set_fullscreen",
          "window:set_resizable",
          "window:start_dragging",
          "window:theme",
          "window:toggle_maximize",
          "process:open",
          "webview:toggle_devtools",
          "notification:show",
          "notification:notify",
          "notification:batch",
          "notification:cancel",
          "notification:check_permissions",
          "notification:request_permission",
          "notification:permission_state",
          "notification:is_permission_granted",
          "notification:get_pending",
          "notification:get_active",
          "notification:remove_active",
          "notification:create_channel",
          "notification:delete_channel",
          "notification:list_channels",
          "notification:register_action_types",
          "notification:register_listener",
          "path:basename",
          "path:dirname",
          "path:extname",
          "path:is_absolute",
          "path:join",
          "path:normalize",
          "path:resolve",
          "path:resolve_directory",
      },
  }});
}

}  // namespace app
