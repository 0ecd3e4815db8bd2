#pragma once
// Window size, position and states kept between runs, per window label.
#include <cstdint>

namespace shell {

// Which parts of a window's state are saved and restored (a bit set).
enum StateKind : std::uint32_t {
  kStateSize = 1,
  kStatePosition = 2,
  kStateMaximized = 4,
  kStateVisible = 8,
  kStateDecorations = 16,
  kStateFullscreen = 32,
};
using StateKinds = std::uint32_t;
inline constexpr StateKinds kAllStateKinds = 63;

}  // namespace shell
