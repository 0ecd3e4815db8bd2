#pragma once
// Keeps the size, position and states of every window between runs: read from the window-state
// file once, restored into each window when it is created, kept up to date from its moves,
// resizes and close requests, and written back when the application ends.
//
// Callable from any thread. The map lock is never held while a window is asked something, so a
// window operation that waits for the main thread cannot meet a main thread waiting for the lock.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/events.h"
#include "shell/geometry.h"
#include "shell/window.h"
#include "shell/window_state.h"
#include "shell/window_state_file.h"
#include "util/result.h"

namespace shell {

class WindowStateStore {
 public:
  // Reads the file in the directory; kinds selects what is restored and followed. A file that
  // cannot be read is reported once on the standard error stream and then left as it is: the
  // states are kept for this run only. The window system may know less (a Wayland program cannot
  // learn or set its windows' positions): the kinds it does not know are neither restored,
  // followed nor saved, and what the file holds of them stays as it was for the next run that can
  // use it.
  WindowStateStore(std::filesystem::path dir, StateKinds kinds,
                   StateKinds window_system_kinds = kAllStateKinds);

  StateKinds kinds() const { return kinds_; }
  std::optional<WindowState> entry(const std::string& label) const;

  // Applies the saved state to a newly created window, or starts an entry from its current state.
  // Positions are applied only when a corner of the saved rectangle lies on one of the monitors.
  // A zero saved width or height leaves the size as built; larger sizes are cut down to the widest
  // and tallest monitor. Failures are dropped: a window that cannot be restored opens as built.
  void restore(Window& window, const std::vector<PhysicalRect>& monitors);

  // The window's outer position changed; dropped while minimized. The window system reports the
  // place a window was restored to only after restore() returned: that report equals the entry and
  // leaves it as it is, so restoring needs no guard of its own.
  void on_moved(Window& window, PhysicalPosition position);
  // The window's inner size changed; dropped as moves are, and while a framed, resizable window is
  // maximized, so that the size to go back to survives maximizing.
  void on_resized(Window& window, PhysicalSize size);
  // Takes the window's current state into its entry, as on a close request.
  util::Status refresh(Window& window);
  // Keeps the window's entry up to date from its moves, resizes and close requests.
  void follow(const WindowEvent& event);

  // Refreshes the entry of every given window that has one, with these kinds, then writes the
  // whole map. A failed refresh writes nothing, and neither does a store whose file was unreadable.
  util::Status save(const std::vector<std::shared_ptr<Window>>& windows, StateKinds kinds);

 private:
  bool keeps(StateKind kind) const { return (kinds_ & kind) != 0; }

  const std::filesystem::path dir_;
  const StateKinds window_system_kinds_;
  const StateKinds kinds_;
  // False when the file at the path could not be read: what is there is not the program's to
  // replace.
  bool writable_ = true;
  mutable std::mutex mutex_;
  WindowStates states_;
};

}  // namespace shell
