/*
 * Records at construction whether GTK's settings prefer the dark variant, and later writes that
 * setting back with an explicit theme or the recorded value.
 */
#include "shell/gtk/desktop/system_theme.h"

#include <gtk/gtk.h>

namespace shell::gtk {

namespace {
constexpr const char* prefer_dark_property = "gtk-application-prefer-dark-theme";
}

SystemTheme::SystemTheme() {
  gboolean prefer_dark = FALSE;
  g_object_get(gtk_settings_get_default(), prefer_dark_property, &prefer_dark, nullptr);
  system_ = prefer_dark ? Theme::Dark : Theme::Light;
}

void SystemTheme::apply(std::optional<Theme> theme) const {
  g_object_set(gtk_settings_get_default(), prefer_dark_property,
               theme.value_or(system_) == Theme::Dark, nullptr);
}

}  // namespace shell::gtk
