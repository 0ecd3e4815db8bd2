#pragma once
#include <cstdint>

namespace shell {

// Logical units scale with the monitor; physical units are device pixels.
struct LogicalSize {
  double width = 0;
  double height = 0;
};
struct LogicalPosition {
  double x = 0;
  double y = 0;
};
struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
struct PhysicalRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  bool contains(std::int64_t px, std::int64_t py) const {
    return px >= x && py >= y && px < std::int64_t{x} + width && py < std::int64_t{y} + height;
  }
};

}  // namespace shell
