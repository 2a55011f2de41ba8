#include "platform/url_opener.h"

#include "platform/linux/window_thread_call.h"

#include <gio/gio.h>

namespace kovalt::platform {

std::optional<std::string> open_url(AppHandle& app, const std::string& url) {
  return call_on_window_thread(app, [url]() -> std::optional<std::string> {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return std::nullopt;
    std::string text = error ? error->message : "no handler for the link";
    if (error) g_error_free(error);
    return text;
  });
}

}  // namespace kovalt::platform
