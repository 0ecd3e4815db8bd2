#include "shell/gtk/tray/tray_badge.h"

#include <gdk/gdk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace shell::gtk {

namespace {

using Surface = OwnedPtr<cairo_surface_t, cairo_surface_destroy>;
using Cairo = OwnedPtr<cairo_t, cairo_destroy>;
using FontDescription = OwnedPtr<PangoFontDescription, pango_font_description_free>;

// A disc of 5/8 of the icon's height, widened into a pill for two and three figures, so that the
// figures stay legible at the few dozen pixels panels draw the icon with.
void draw_badge(cairo_t* cr, int size, const std::string& text) {
  const double height = size * 0.625;
  GObjectPtr<PangoLayout> layout = GObjectPtr<PangoLayout>::adopt(pango_cairo_create_layout(cr));
  const FontDescription font(pango_font_description_from_string("Sans Bold"));
  pango_font_description_set_absolute_size(font.get(), height * 0.72 * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), font.get());
  pango_layout_set_text(layout.get(), text.c_str(), -1);
  PangoRectangle ink{};
  PangoRectangle logical{};
  pango_layout_get_pixel_extents(layout.get(), &ink, &logical);
  const double width = std::min<double>(size, std::max(height, ink.width + height * 0.45));
  const double left = size - width;
  const double radius = height / 2;
  cairo_new_sub_path(cr);
  cairo_arc(cr, left + radius, radius, radius, M_PI / 2, 3 * M_PI / 2);
  cairo_arc(cr, size - radius, radius, radius, 3 * M_PI / 2, M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.85, 0.1, 0.1);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, left + (width - ink.width) / 2 - ink.x, (height - ink.height) / 2 - ink.y);
  pango_cairo_show_layout(cr, layout.get());
}

}  // namespace

GObjectPtr<GdkPixbuf> image_with_badge(GdkPixbuf* image, int size, const std::string& text) {
  if (image == nullptr) return {};
  auto scaled =
      GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_scale_simple(image, size, size, GDK_INTERP_BILINEAR));
  if (text.empty()) return scaled;
  const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
  {
    const Cairo cr(cairo_create(surface.get()));
    gdk_cairo_set_source_pixbuf(cr.get(), scaled.get(), 0, 0);
    cairo_paint(cr.get());
    draw_badge(cr.get(), size, text);
  }
  return GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_get_from_surface(surface.get(), 0, 0, size, size));
}

}  // namespace shell::gtk
