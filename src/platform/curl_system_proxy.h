// Hands the system's proxy settings to a libcurl request.
#pragma once

#include <curl/curl.h>

#include <string>

namespace kovalt::platform {

// Sets the system's proxy for a request to `url` on `curl`, or curl's defaults (its proxy variables) where
// the system names none; a handle that is used again gets the choice for its new address.
void use_system_proxy(CURL* curl, const std::string& url);

}  // namespace kovalt::platform
