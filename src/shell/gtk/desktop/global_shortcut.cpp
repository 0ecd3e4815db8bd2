/*
 * Takes a key combination for the whole X11 desktop. grab turns the accelerator into an X keycode
 * and modifier mask, passively grabs it on the root window once for each lock-modifier
 * combination, and, only if the server accepts every grab, builds the object and installs a
 * root-window event filter. The filter turns matching key presses and releases into handler calls,
 * using held_ to skip the keyboard's automatic repeats. The destructor removes the filter and then
 * releases all four grabs.
 */
#include "shell/gtk/desktop/global_shortcut.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <array>
#include <string>

#include "shell/gtk/desktop/key_names.h"

namespace shell::gtk {

namespace {

// The modifier bit Num Lock sets on this server (Mod2 on nearly every keyboard map).
unsigned num_lock_mask(Display* display) {
  // The Xkb lookup returns 0 when no modifier carries Num Lock.
  const unsigned mask = XkbKeysymToModifiers(display, XK_Num_Lock);
  return mask != 0 ? mask : Mod2Mask;
}

// Passive grabs match the modifier state exactly, so every lock combination is grabbed. With Num
// Lock on Mod2, Ctrl+A is grabbed as Ctrl, Ctrl|Lock, Ctrl|Mod2 and Ctrl|Lock|Mod2.
std::array<unsigned, 4> lock_variants(Display* display) {
  const unsigned num_lock = num_lock_mask(display);
  return {0u, LockMask, num_lock, LockMask | num_lock};
}

// Only these four GDK modifiers are carried over; any other bit is dropped.
unsigned x_modifiers(GdkModifierType modifiers) {
  unsigned mask = 0;
  if (modifiers & GDK_SHIFT_MASK) mask |= ShiftMask;
  if (modifiers & GDK_CONTROL_MASK) mask |= ControlMask;
  if (modifiers & GDK_MOD1_MASK) mask |= Mod1Mask;
  if (modifiers & GDK_SUPER_MASK) mask |= Mod4Mask;
  return mask;
}

// The zeroed 128-byte buffer keeps the text terminated. Longer messages are cut short.
std::string x_error_text(Display* display, int code) {
  std::array<char, 128> text{};
  XGetErrorText(display, code, text.data(), static_cast<int>(text.size()));
  return text.data();
}

// Errors are trapped and ignored, so releasing a variant that was never grabbed does no harm.
void ungrab(GdkDisplay* gdk_display, int keycode, unsigned modifiers) {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  gdk_x11_display_error_trap_push(gdk_display);
  for (unsigned locks : lock_variants(display))
    XUngrabKey(display, keycode, modifiers | locks, DefaultRootWindow(display));
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
}

}  // namespace

bool GlobalShortcut::display_takes_grabs() {
  GdkDisplay* display = gdk_display_get_default();
  return display != nullptr && GDK_IS_X11_DISPLAY(display);
}

util::Result<std::unique_ptr<GlobalShortcut>> GlobalShortcut::grab(const Accelerator& accelerator,
                                                                   Handler handler) {
  GdkDisplay* gdk_display = gdk_display_get_default();
  if (gdk_display == nullptr || !GDK_IS_X11_DISPLAY(gdk_display))
    return util::error("global shortcuts need an X11 display");
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  const KeyCombination combination = key_combination(accelerator);
  // A keycode of 0 means no key on the current keyboard map produces the symbol.
  const int keycode = XKeysymToKeycode(display, combination.keyval);
  if (keycode == 0) return util::error("no key on this keyboard makes " + accelerator.key);
  const unsigned modifiers = x_modifiers(combination.modifiers);

  // Grab errors come back asynchronously; the trap waits for the server's answer.
  gdk_x11_display_error_trap_push(gdk_display);
  for (unsigned locks : lock_variants(display))
    XGrabKey(display, keycode, modifiers | locks, DefaultRootWindow(display), False, GrabModeAsync,
             GrabModeAsync);
  // Some of the four grabs may have succeeded before one failed, so all of them are released
  // before returning.
  if (const int code = gdk_x11_display_error_trap_pop(gdk_display); code != 0) {
    ungrab(gdk_display, keycode, modifiers);
    if (code == BadAccess)
      return util::error(to_text(accelerator) + " is already taken by another program");
    return util::error("the X server refused " + to_text(accelerator) + ": " +
                       x_error_text(display, code));
  }
  std::unique_ptr<GlobalShortcut> shortcut(
      new GlobalShortcut(accelerator, std::move(handler), keycode, modifiers));
  // The filter keeps a raw pointer to the object. The destructor removes the filter before the
  // object is freed.
  gdk_window_add_filter(gdk_get_default_root_window(), filter, shortcut.get());
  return shortcut;
}

GlobalShortcut::GlobalShortcut(Accelerator accelerator, Handler handler, int keycode,
                               unsigned modifiers)
    : accelerator_(std::move(accelerator)),
      handler_(std::move(handler)),
      keycode_(keycode),
      modifiers_(modifiers) {}

GlobalShortcut::~GlobalShortcut() {
  gdk_window_remove_filter(gdk_get_default_root_window(), filter, this);
  ungrab(gdk_display_get_default(), keycode_, modifiers_);
}

GdkFilterReturn GlobalShortcut::filter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  auto* self = static_cast<GlobalShortcut*>(data);
  const auto* event = static_cast<XEvent*>(xevent);
  // Other events, and other keys, pass on to GDK untouched.
  if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
  const XKeyEvent& key = event->xkey;
  if (static_cast<int>(key.keycode) != self->keycode_) return GDK_FILTER_CONTINUE;
  if (event->type == KeyPress) {
    // Lock bits are masked off before comparing. A press with state Ctrl|Mod2 reduces to Ctrl and
    // matches a Ctrl grab.
    const unsigned relevant = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
    if ((key.state & relevant) != self->modifiers_) return GDK_FILTER_CONTINUE;
    // An automatic repeat is swallowed without calling the handler again.
    if (self->held_) return GDK_FILTER_REMOVE;
    self->held_ = true;
    self->handler_(self->accelerator_, KeyState::Pressed);
    return GDK_FILTER_REMOVE;
  }
  // The modifiers may be let go before the key: the release is known by its key alone.
  if (!self->held_) return GDK_FILTER_CONTINUE;
  self->held_ = false;
  self->handler_(self->accelerator_, KeyState::Released);
  return GDK_FILTER_REMOVE;
}

}  // namespace shell::gtk
