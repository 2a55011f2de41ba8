/*
 * Looks up the system proxy for one URL and sets its address and bypass list on the curl handle,
 * or clears both.
 */
#include "platform/curl_system_proxy.h"

#include "platform/system_proxy.h"

namespace kovalt::platform {

void use_system_proxy(CURL* curl, const std::string& url) {
  const auto proxy = system_proxy(url);
  curl_easy_setopt(curl, CURLOPT_PROXY, proxy ? proxy->proxy.c_str() : nullptr);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, proxy ? proxy->no_proxy.c_str() : nullptr);
}

}  // namespace kovalt::platform
