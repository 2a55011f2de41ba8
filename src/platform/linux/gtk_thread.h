// Hands a function to the GTK main loop's thread.
#pragma once

#include <functional>

namespace kovalt::platform {

// Runs fn on the thread of the default GLib main context: at once when called there, else from its loop.
void post_to_gtk_thread(std::function<void()> fn);
// Runs fn later from the GTK loop, also when called on its thread; may be called from any thread.
void defer_to_gtk_thread(std::function<void()> fn);

}  // namespace kovalt::platform
