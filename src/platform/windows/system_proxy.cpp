#include "platform/system_proxy.h"

#include "platform/windows/proxy_resolution_cache.h"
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

// The player's Internet settings.
struct ProxySettings {
  bool auto_detect = false;
  std::string script_url;  // a configuration script's address, or empty
  std::string proxy;       // the manual proxy list, or empty
  std::string bypass;
};

// The scheme, host and port of the address.
std::string_view origin_of(std::string_view url) {
  const std::size_t authority = url.find("://");
  if (authority == std::string_view::npos) return url;
  return url.substr(0, url.find_first_of("/?#", authority + 3));
}

windows::ProxyResolution resolve(const ProxySettings& settings, std::string_view url) {
  // One session for the launcher's life, which keeps what WinHTTP fetched and detected.
  static const HINTERNET session = WinHttpOpen(L"KovaltOrskaLauncher", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                               WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (!session) return {};
  const std::wstring script_url = windows::to_wide(settings.script_url);
  WINHTTP_AUTOPROXY_OPTIONS options{};
  if (settings.auto_detect) {
    options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
    options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  }
  if (!script_url.empty()) {
    options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
    options.lpszAutoConfigUrl = script_url.c_str();
  }
  options.fAutoLogonIfChallenged = TRUE;  // a script behind the company's sign-in
  WINHTTP_PROXY_INFO info{};
  if (!WinHttpGetProxyForUrl(session, windows::to_wide(url).c_str(), &options, &info)) return {};
  windows::ProxyResolution resolution{true, taken_text(info.lpszProxy), taken_text(info.lpszProxyBypass)};
  if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY) resolution.proxy.clear();
  return resolution;
}

windows::ProxyResolution cached_resolution(const ProxySettings& settings, std::string_view url) {
  static windows::ProxyResolutionCache answers;
  return answers.get({settings.auto_detect, settings.script_url, std::string(origin_of(url))},
                     windows::ProxyResolutionCache::Clock::now(), [&] { return resolve(settings, url); });
}

}  // namespace

// The proxy that the player's Internet settings give the address: through automatic detection or the
// configuration script where one is set, else (or where they find nothing) the manual proxy.
std::optional<CurlProxy> system_proxy(std::string_view url) {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return std::nullopt;
  ProxySettings settings{config.fAutoDetect != FALSE, taken_text(config.lpszAutoConfigUrl),
                         taken_text(config.lpszProxy), taken_text(config.lpszProxyBypass)};
  if (settings.auto_detect || !settings.script_url.empty()) {
    const auto resolution = cached_resolution(settings, url);
    if (resolution.answered) return curl_proxy_of(resolution.proxy, resolution.bypass, url);
  }
  return curl_proxy_of(settings.proxy, settings.bypass, url);
}

}  // namespace kovalt::platform
