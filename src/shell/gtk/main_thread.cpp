/*
 * Records which thread is the main one and queues closures into the GLib main loop. Each posted
 * std::function is moved onto the heap, run once by run_once and deleted by destroy_work when GLib
 * drops the source. on_main_thread returns false on every thread until mark_main_thread has stored
 * an id.
 */
#include "shell/gtk/main_thread.h"

#include <glib.h>

#include <thread>

namespace shell::gtk {

namespace {

std::thread::id main_thread_id;

gboolean run_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  // Removing the source after its single run makes GLib call destroy_work, which frees the
  // closure.
  return G_SOURCE_REMOVE;
}

void destroy_work(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void mark_main_thread() { main_thread_id = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == main_thread_id; }

void post_to_main(std::function<void()> work) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(work)),
                  destroy_work);
}

void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> work) {
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_once,
                     new std::function<void()>(std::move(work)), destroy_work);
}

}  // namespace shell::gtk
