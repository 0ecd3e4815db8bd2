// Starts a program and reports when its first window appears on the X display:
//
//   map_watch PROGRAM [ARG...]
//
// prints "pid N", "exec_epoch_ms T" (the wall clock at the start, to set page times against) and
// "mapped_ms M" (from just before the start to the first top-level window mapped after it), then
// exits and leaves the program running, its standard output on /dev/null. Whatever maps first is
// taken, so nothing else may map windows on the display meanwhile.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: map_watch PROGRAM [ARG...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "map_watch: no X display\n");
    return 1;
  }
  // A window manager reparents a new window into a frame of its own and maps that on the root
  // window; without one the program's window itself is mapped there. Either is seen here.
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const auto epoch = std::chrono::system_clock::now();
  const auto began = std::chrono::steady_clock::now();
  // The program's output goes elsewhere, so that this report's reader sees its end when this ends.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[1], &actions, nullptr, argv + 1, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::perror("map_watch: cannot start the program");
    return 1;
  }
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && !event.xmap.override_redirect) break;
  }
  const std::chrono::duration<double, std::milli> mapped = std::chrono::steady_clock::now() - began;
  const std::chrono::duration<double, std::milli> since_epoch = epoch.time_since_epoch();
  std::printf("pid %d\nexec_epoch_ms %.3f\nmapped_ms %.3f\n", static_cast<int>(pid),
              since_epoch.count(), mapped.count());
  XCloseDisplay(display);
  return 0;
}
