#include "platform/system_proxy.h"

#include "platform/windows/wide_text.h"

#include <windows.h>
#include <winhttp.h>

namespace kovalt::platform {

namespace {

std::string taken_text(LPWSTR text) {
  if (!text) return {};
  std::string utf8 = windows::to_utf8(text);
  GlobalFree(text);
  return utf8;
}

}  // namespace

// The proxy that the player set in the system's Internet settings (the manual one; automatic detection
// and configuration scripts are not followed).
std::optional<CurlProxy> system_proxy(std::string_view url) {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return std::nullopt;
  taken_text(config.lpszAutoConfigUrl);
  const std::string proxy = taken_text(config.lpszProxy);
  const std::string bypass = taken_text(config.lpszProxyBypass);
  return curl_proxy_of(proxy, bypass, url);
}

}  // namespace kovalt::platform
