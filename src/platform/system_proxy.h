// The proxy that the system's settings name for the launcher's HTTP requests, in the form libcurl takes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kovalt::platform {

struct CurlProxy {
  std::string proxy;     // CURLOPT_PROXY
  std::string no_proxy;  // CURLOPT_NOPROXY: the hosts reached directly
};

// The system's proxy for a request to `url`; nothing where the system names none for its scheme, and then
// libcurl's own proxy variables apply.
std::optional<CurlProxy> system_proxy(std::string_view url);

// curl's form of Windows' proxy settings: `proxy_list` is "host:port" for every scheme or
// "scheme=host:port" entries split by ';' or white space, "socks=host:port" being a SOCKS proxy for the
// schemes that have none of their own; `bypass_list` holds host patterns split the same way, "<local>"
// standing for host names without a dot.
std::optional<CurlProxy> curl_proxy_of(std::string_view proxy_list, std::string_view bypass_list,
                                       std::string_view url);

}  // namespace kovalt::platform
