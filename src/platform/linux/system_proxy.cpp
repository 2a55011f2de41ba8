#include "platform/system_proxy.h"

namespace kovalt::platform {

// Linux has no system-wide proxy setting of its own: libcurl reads http_proxy, https_proxy and no_proxy.
std::optional<CurlProxy> system_proxy(std::string_view) { return std::nullopt; }

}  // namespace kovalt::platform
