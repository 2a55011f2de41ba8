/*
 * Runs GTK's main loop on a thread of its own for the life of one static instance; work for the
 * window thread is posted to that loop, and the destructor makes the loop quit before joining its
 * thread.
 */
#include "gtk_app.h"

#include "platform/linux/gtk_thread.h"

#include <gtk/gtk.h>

#include <future>
#include <stdexcept>
#include <thread>

namespace kovalt::test {

GtkApp& GtkApp::instance() {
  static GtkApp app;
  return app;
}

GtkApp::GtkApp() {
  std::promise<bool> started;
  auto ready = started.get_future();
  loop_ = std::thread([&started] {
    const bool ok = gtk_init_check(nullptr, nullptr);
    started.set_value(ok);
    if (ok) gtk_main();
  });
  // A false answer from gtk_init_check means gtk_main was never entered, so the thread is joined
  // before throwing.
  if (!ready.get()) {
    loop_.join();
    throw std::runtime_error("GTK cannot reach a display; run the suite under xvfb-run");
  }
}

GtkApp::~GtkApp() {
  platform::post_to_gtk_thread([] { gtk_main_quit(); });
  loop_.join();
}

void GtkApp::run_on_window_thread(std::function<void()> fn) { platform::post_to_gtk_thread(std::move(fn)); }

}  // namespace kovalt::test
