// Sets a libcurl request up for the network as the system has it: its proxy and its certificate checks.
#pragma once

#include <curl/curl.h>

#include <string>

namespace kovalt::platform {

// Sets the system's proxy for a request to `url` on `curl`, or curl's defaults (its proxy variables) where
// the system names none; a handle that is used again gets the choice for its new address. Certificates are
// checked for revocation where the system can tell, and not refused where it cannot.
void use_system_network(CURL* curl, const std::string& url);

}  // namespace kovalt::platform
