#include "platform/url_opener.h"

#include "platform/window_thread_call.h"
#include "platform/windows/shell_open.h"
#include "platform/windows/wide_text.h"

namespace kovalt::platform {

Result<void> open_url(AppHandle& app, const std::string& url) {
  // The shell may hand the link over through COM, which the window thread has set up.
  return call_on_window_thread(app, [link = windows::to_wide(url)] { return shell_open(link, L"", "the link"); });
}

}  // namespace kovalt::platform
