#include "platform/curl_system_network.h"

#include "platform/system_proxy.h"

namespace kovalt::platform {

void use_system_network(CURL* curl, const std::string& url) {
  const auto proxy = system_proxy(url);
  curl_easy_setopt(curl, CURLOPT_PROXY, proxy ? proxy->proxy.c_str() : nullptr);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, proxy ? proxy->no_proxy.c_str() : nullptr);
  // Windows' TLS (Schannel) refuses a certificate whose revocation it cannot look up: one that names no
  // revocation list, as an antivirus's HTTPS scanning issues them, or whose list is out of reach. A revoked
  // certificate is still refused. The Linux build's TLS does not look up revocation.
  curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
}

}  // namespace kovalt::platform
