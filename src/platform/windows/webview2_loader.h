// The loader that finds the WebView2 runtime on the machine; it ships beside the executable.
#pragma once

#include "platform/failure_report.h"

#include <WebView2.h>

#include <optional>
#include <string>
#include <variant>

namespace kovalt::platform::windows {

using CreateEnvironmentFunction = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

struct WebView2Loader {
  CreateEnvironmentFunction create_environment = nullptr;
};

// What the player is told when the loader cannot be used, and where a missing runtime is to be had.
struct WebView2LoaderMissing {
  std::string message;
  std::optional<FailureRemedy> remedy;
};

// The loader beside the executable, when it is there and finds an installed runtime; else what tells the
// player what is missing: the launcher's own file, or the runtime.
std::variant<WebView2Loader, WebView2LoaderMissing> load_webview2_loader();

}  // namespace kovalt::platform::windows
