#include "gtk_app.h"

#include <gtk/gtk.h>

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
  std::thread([&started] {
    const bool ok = gtk_init_check(nullptr, nullptr);
    started.set_value(ok);
    if (ok) gtk_main();
  }).detach();
  if (!ready.get()) throw std::runtime_error("GTK cannot reach a display; run the suite under xvfb-run");
}

void GtkApp::run_on_window_thread(std::function<void()> fn) {
  auto* heap = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace kovalt::test
