// Build-time tool: scales one square PNG to the sizes of an icon theme.
//
//   icon_sizes SOURCE.png OUT_DIR NAME SIZE...
//
// writes OUT_DIR/SIZExSIZE/apps/NAME.png for each SIZE, the layout of the hicolor theme.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "shell/gtk/gobject_ptr.h"

namespace {

using shell::gtk::ErrorSlot;
using shell::gtk::GObjectPtr;

[[noreturn]] void die(const std::string& message) {
  std::cerr << "icon_sizes: " << message << "\n";
  std::exit(1);
}

int parse_size(const std::string& text) {
  std::size_t used = 0;
  int size = 0;
  try {
    size = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || size < 1 || size > 4096) die("bad size " + text);
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) die("usage: icon_sizes SOURCE.png OUT_DIR NAME SIZE...");
  const std::string source = argv[1];
  const std::filesystem::path out_dir = argv[2];
  const std::string name = argv[3];

  ErrorSlot load_error;
  auto image =
      GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_file(source.c_str(), load_error.out()));
  if (!image) die("cannot decode " + source + ": " + load_error.message());
  const int width = gdk_pixbuf_get_width(image.get());
  if (width != gdk_pixbuf_get_height(image.get())) die(source + " is not square");

  for (int i = 4; i < argc; ++i) {
    const int size = parse_size(argv[i]);
    if (size > width) die("cannot scale " + source + " up to " + argv[i]);
    // When shrinking, bilinear scaling averages the source pixels under each target pixel, so the
    // small sizes stay smooth.
    auto scaled = size == width ? image
                                : GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_scale_simple(
                                      image.get(), size, size, GDK_INTERP_BILINEAR));
    if (!scaled) die("cannot scale " + source);
    const auto dir = out_dir / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (name + ".png")).string();
    ErrorSlot save_error;
    if (!gdk_pixbuf_save(scaled.get(), path.c_str(), "png", save_error.out(), "compression", "9",
                         nullptr)) {
      die("cannot write " + path + ": " + save_error.message());
    }
  }
  return 0;
}
