/*
 * Opens a link with the desktop's default handler, run on the window thread through
 * call_on_window_thread; GLib's message, or a fixed text when there is none, becomes the failure.
 */
#include "platform/url_opener.h"

#include "platform/window_thread_call.h"

#include <gio/gio.h>

namespace kovalt::platform {

Result<void> open_url(AppHandle& app, const std::string& url) {
  return call_on_window_thread(app, [url]() -> Result<void> {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
    std::string text = error ? error->message : "no handler for the link";
    if (error) g_error_free(error);
    return Failure{text};
  });
}

}  // namespace kovalt::platform
