// What the window's browser arguments ask of a web view that does not take Chromium switches itself:
// sound without a user gesture, and the remote-debugging port.
#pragma once

#include <optional>
#include <string_view>

namespace kovalt::platform {

struct BrowserOptions {
  bool autoplay = false;
  std::optional<unsigned> debugging_port;  // 1 to 65535; any other value opens no port
};

BrowserOptions browser_options_of(std::string_view args);

}  // namespace kovalt::platform
