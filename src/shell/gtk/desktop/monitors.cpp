/*
 * Reads the monitors' geometry and the window-state kinds the platform allows from GDK's default
 * display.
 */
#include "shell/gtk/desktop/monitors.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

namespace shell::gtk {

std::vector<PhysicalRect> monitor_rects() {
  std::vector<PhysicalRect> rects;
  GdkDisplay* display = gdk_display_get_default();
  for (int i = 0; display != nullptr && i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    // GDK gives logical geometry, so every field is multiplied by the monitor's scale: at scale 2,
    // x 1280 and width 1280 become 2560 and 2560. With no default display the list is empty.
    rects.push_back({area.x * scale, area.y * scale, area.width * scale, area.height * scale});
  }
  return rects;
}

StateKinds window_system_state_kinds() {
  GdkDisplay* display = gdk_display_get_default();
  if (display != nullptr && GDK_IS_X11_DISPLAY(display)) return kAllStateKinds;
  return kAllStateKinds & ~kStatePosition;
}

}  // namespace shell::gtk
