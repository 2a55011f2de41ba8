// The loader that finds the WebView2 runtime on the machine; it ships beside the executable.
#pragma once

#include <WebView2.h>

#include <string>
#include <variant>

namespace kovalt::platform::windows {

using CreateEnvironmentFunction = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

struct WebView2Loader {
  CreateEnvironmentFunction create_environment = nullptr;
};

// The loader, when it is there and finds an installed runtime; else the message that tells the player
// what is missing: the launcher's own file, or the runtime.
std::variant<WebView2Loader, std::string> load_webview2_loader();

}  // namespace kovalt::platform::windows
