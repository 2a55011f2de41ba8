// What a web view without Chromium switches of its own takes from the window's browser arguments.
#include "platform/browser_options.h"

#include <gtest/gtest.h>

namespace kovalt::platform {
namespace {

constexpr std::string_view kEntryArgs =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required";

TEST(BrowserOptions, AutoplayAndDebuggingPort) {
  struct Case {
    std::string args;
    bool autoplay;
    std::optional<unsigned> port;
  };
  const std::string entry(kEntryArgs);
  const Case cases[] = {
      {entry, true, std::nullopt},
      {entry + " --remote-debugging-port=9222", true, 9222},
      {entry + " --remote-debugging-port=0009222", true, 9222},
      {"--remote-debugging-port=65535", false, 65535},
      {"  --remote-debugging-port=9222  ", false, 9222},
      // A port the system cannot open opens none.
      {entry + " --remote-debugging-port=", true, std::nullopt},
      {entry + " --remote-debugging-port=0", true, std::nullopt},
      {entry + " --remote-debugging-port=65536", true, std::nullopt},
      {entry + " --remote-debugging-port=999999999999", true, std::nullopt},
      {"--remote-debugging-port=92a2", false, std::nullopt},
      {"--remote-debugging-port=a9", false, std::nullopt},
      {"--remote-debugging-port=-1", false, std::nullopt},
      {"--remote-debugging-port=+9222", false, std::nullopt},
      // Only the exact switch turns autoplay on.
      {"--autoplay-policy=no-user-gesture-requiredX", false, std::nullopt},
      {"--autoplay-policy=user-gesture-required", false, std::nullopt},
      {"", false, std::nullopt},
  };
  for (const auto& c : cases) {
    const BrowserOptions options = browser_options_of(c.args);
    EXPECT_EQ(options.autoplay, c.autoplay) << c.args;
    EXPECT_EQ(options.debugging_port, c.port) << c.args;
  }
}

}  // namespace
}  // namespace kovalt::platform
