// The options WebView2 starts its browser with: the additional browser arguments, and the oldest runtime
// this build works with (the version of the SDK it was built against).
#pragma once

#include "platform/windows/com_ptr.h"

#include <WebView2.h>

#include <string>

namespace kovalt::platform::windows {

ComPtr<ICoreWebView2EnvironmentOptions> browser_environment_options(const std::wstring& browser_args);

}  // namespace kovalt::platform::windows
