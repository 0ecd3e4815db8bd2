#include "shell/window_state_store.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <utility>

namespace shell {

namespace {

// X11 keeps window coordinates in 16 signed bits; no window can be larger.
constexpr std::uint32_t kLargestWindowExtent = 32767;

// What a window reports about the parts of its state that are kept; unset where it does not count.
struct Observed {
  std::optional<bool> maximized;
  std::optional<bool> fullscreen;
  std::optional<bool> decorated;
  std::optional<bool> visible;
  std::optional<PhysicalSize> size;
  std::optional<PhysicalPosition> position;
};

template <class T>
util::Status take(util::Result<T> answer, std::optional<T>& into) {
  if (!answer) return util::error(answer.error());
  into = std::move(answer).value();
  return {};
}

// Asks the window for each kept kind. Size and position are taken only from a window that is
// neither maximized nor minimized, since those are not the size and place to come back to.
util::Result<Observed> observe(Window& window, StateKinds kinds) {
  const bool geometry = (kinds & (kStateSize | kStatePosition)) != 0;
  Observed seen;
  std::optional<bool> maximized;
  std::optional<bool> minimized;
  if (geometry || (kinds & kStateMaximized) != 0) {
    if (auto asked = take(window.is_maximized(), maximized); !asked) {
      return util::error(asked.error());
    }
    if ((kinds & kStateMaximized) != 0) seen.maximized = maximized;
  }
  if ((kinds & kStateFullscreen) != 0) {
    if (auto asked = take(window.is_fullscreen(), seen.fullscreen); !asked) {
      return util::error(asked.error());
    }
  }
  if ((kinds & kStateDecorations) != 0) {
    if (auto asked = take(window.is_decorated(), seen.decorated); !asked) {
      return util::error(asked.error());
    }
  }
  if ((kinds & kStateVisible) != 0) {
    if (auto asked = take(window.is_visible(), seen.visible); !asked) {
      return util::error(asked.error());
    }
  }
  if (!geometry) return seen;
  if (auto asked = take(window.is_minimized(), minimized); !asked) {
    return util::error(asked.error());
  }
  if (*maximized || *minimized) return seen;
  if ((kinds & kStateSize) != 0) {
    std::optional<PhysicalSize> size;
    if (auto asked = take(window.inner_size(), size); !asked) return util::error(asked.error());
    if (size->width > 0 && size->height > 0) seen.size = size;
  }
  if ((kinds & kStatePosition) != 0) {
    if (auto asked = take(window.outer_position(), seen.position); !asked) {
      return util::error(asked.error());
    }
  }
  return seen;
}

void apply(const Observed& seen, WindowState& state) {
  if (seen.maximized) state.maximized = *seen.maximized;
  if (seen.fullscreen) state.fullscreen = *seen.fullscreen;
  if (seen.decorated) state.decorated = *seen.decorated;
  if (seen.visible) state.visible = *seen.visible;
  if (seen.size) {
    state.width = seen.size->width;
    state.height = seen.size->height;
  }
  if (seen.position) {
    state.x = seen.position->x;
    state.y = seen.position->y;
  }
}

// True when a pixel at a corner of the saved rectangle lies on one of the monitors.
bool on_some_monitor(const WindowState& saved, const std::vector<PhysicalRect>& monitors) {
  const std::int64_t left = saved.x;
  const std::int64_t top = saved.y;
  const std::int64_t right = left + std::max<std::int64_t>(saved.width, 1) - 1;
  const std::int64_t bottom = top + std::max<std::int64_t>(saved.height, 1) - 1;
  return std::any_of(monitors.begin(), monitors.end(), [&](const PhysicalRect& monitor) {
    return monitor.contains(left, top) || monitor.contains(right, top) ||
           monitor.contains(left, bottom) || monitor.contains(right, bottom);
  });
}

// The saved size cut down to the widest and tallest monitor; nothing for a zero width or height,
// which no window can have.
std::optional<PhysicalSize> fitted_size(const WindowState& saved,
                                        const std::vector<PhysicalRect>& monitors) {
  if (saved.width == 0 || saved.height == 0) return std::nullopt;
  std::uint32_t widest = 0;
  std::uint32_t tallest = 0;
  for (const PhysicalRect& monitor : monitors) {
    if (monitor.width <= 0 || monitor.height <= 0) continue;
    widest = std::max(widest, static_cast<std::uint32_t>(monitor.width));
    tallest = std::max(tallest, static_cast<std::uint32_t>(monitor.height));
  }
  if (widest == 0) widest = tallest = kLargestWindowExtent;
  return PhysicalSize{std::min(saved.width, widest), std::min(saved.height, tallest)};
}

// Applies the saved state kind by kind, in an order in which each step keeps what the earlier ones
// did: the frame changes the outer size, and a maximized window must first be put on its monitor.
util::Status apply_saved(Window& window, const WindowState& saved, StateKinds kinds,
                         const std::vector<PhysicalRect>& monitors) {
  if ((kinds & kStateDecorations) != 0) {
    if (auto done = window.set_decorated(saved.decorated); !done) return done;
  }
  if ((kinds & kStatePosition) != 0 && on_some_monitor(saved, monitors)) {
    const PhysicalPosition target = saved.maximized ? PhysicalPosition{saved.prev_x, saved.prev_y}
                                                    : PhysicalPosition{saved.x, saved.y};
    if (auto done = window.set_outer_position(target); !done) return done;
  }
  if ((kinds & kStateSize) != 0) {
    if (const auto size = fitted_size(saved, monitors)) {
      if (auto done = window.set_inner_size(*size); !done) return done;
    }
  }
  if ((kinds & kStateMaximized) != 0 && saved.maximized) {
    if (auto done = window.maximize(); !done) return done;
  }
  if ((kinds & kStateFullscreen) != 0) {
    if (auto done = window.set_fullscreen(saved.fullscreen); !done) return done;
  }
  if ((kinds & kStateVisible) != 0 && saved.visible) {
    if (auto done = window.show(); !done) return done;
    if (auto done = window.set_focus(); !done) return done;
  }
  return {};
}

}  // namespace

WindowStateStore::WindowStateStore(std::filesystem::path dir, StateKinds kinds,
                                   StateKinds window_system_kinds)
    : dir_(std::move(dir)),
      window_system_kinds_(window_system_kinds),
      kinds_(kinds & window_system_kinds) {
  auto read = read_window_state_file(dir_);
  if (read) {
    states_ = std::move(read).value();
  } else {
    writable_ = false;
    std::cerr << "[Selo] Window states not restored; the file is left as it is: " << read.error()
              << std::endl;
  }
}

std::optional<WindowState> WindowStateStore::entry(const std::string& label) const {
  std::lock_guard lock(mutex_);
  const auto found = states_.find(label);
  if (found == states_.end()) return std::nullopt;
  return found->second;
}

void WindowStateStore::restore(Window& window, const std::vector<PhysicalRect>& monitors) {
  const auto saved = entry(window.label());
  if (saved && *saved != WindowState{}) {
    // A window that cannot take its saved state simply keeps the one it was built with.
    (void)apply_saved(window, *saved, kinds_, monitors);
    return;
  }
  WindowState fresh;
  if (const auto seen = observe(window, kinds_)) apply(seen.value(), fresh);
  std::lock_guard lock(mutex_);
  states_[window.label()] = fresh;
}

void WindowStateStore::on_moved(Window& window, PhysicalPosition position) {
  if (!keeps(kStatePosition)) return;
  const auto minimized = window.is_minimized();
  if (!minimized || minimized.value()) return;
  std::lock_guard lock(mutex_);
  const auto found = states_.find(window.label());
  if (found == states_.end()) return;
  WindowState& state = found->second;
  // Windows report their place again on every resize; that is no move and must not lose the
  // place the window had before it was last moved (where a maximized window goes back to).
  if (state.x == position.x && state.y == position.y) return;
  state.prev_x = state.x;
  state.prev_y = state.y;
  state.x = position.x;
  state.y = position.y;
}

void WindowStateStore::on_resized(Window& window, PhysicalSize size) {
  if (!keeps(kStateSize) || size.width == 0 || size.height == 0) return;
  const auto minimized = window.is_minimized();
  if (!minimized || minimized.value()) return;
  const auto maximized = window.is_maximized();
  if (!maximized) return;
  if (maximized.value()) {
    const auto decorated = window.is_decorated();
    const auto resizable = window.is_resizable();
    if (!decorated || !resizable) return;
    if (decorated.value() && resizable.value()) return;
  }
  std::lock_guard lock(mutex_);
  const auto found = states_.find(window.label());
  if (found == states_.end()) return;
  found->second.width = size.width;
  found->second.height = size.height;
}

util::Status WindowStateStore::refresh(Window& window) {
  const auto seen = observe(window, kinds_);
  if (!seen) return util::error(seen.error());
  std::lock_guard lock(mutex_);
  const auto found = states_.find(window.label());
  if (found != states_.end()) apply(seen.value(), found->second);
  return {};
}

util::Status WindowStateStore::save(const std::vector<std::shared_ptr<Window>>& windows,
                                    StateKinds kinds) {
  kinds &= window_system_kinds_;
  // Every window is asked before the lock is taken; see the header.
  std::vector<std::pair<std::string, Observed>> observed;
  for (const auto& window : windows) {
    if (!window || !entry(window->label())) continue;
    auto seen = observe(*window, kinds);
    if (!seen) return util::error(seen.error());
    observed.emplace_back(window->label(), std::move(seen).value());
  }
  std::lock_guard lock(mutex_);
  for (const auto& [label, seen] : observed) apply(seen, states_[label]);
  if (!writable_) return {};
  return write_window_state_file(dir_, states_);
}

void WindowStateStore::follow(const WindowEvent& event) {
  Window& window = *event.window;
  switch (event.kind) {
    case WindowEventKind::Moved:
      if (auto position = window.outer_position()) on_moved(window, position.value());
      break;
    case WindowEventKind::Resized:
      if (auto size = window.inner_size()) on_resized(window, size.value());
      break;
    case WindowEventKind::CloseRequested:
      (void)refresh(window);
      break;
    case WindowEventKind::Destroyed:
      break;
  }
}

}  // namespace shell
