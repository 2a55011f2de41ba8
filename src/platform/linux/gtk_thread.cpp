/*
 * Each function moves the callable into a heap box handed to a GLib source; run_once calls it once
 * and ends the source, and forget deletes the box when GLib drops the source.
 */
#include "platform/linux/gtk_thread.h"

#include <glib.h>

namespace kovalt::platform {

namespace {

gboolean run_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void forget(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void post_to_gtk_thread(std::function<void()> fn) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(fn)), forget);
}

void defer_to_gtk_thread(std::function<void()> fn) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(fn)), forget);
}

}  // namespace kovalt::platform
