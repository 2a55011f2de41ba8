// The server's HTTP status document, the fallback answer when the game server does not answer over UDP.
#pragma once

#include "status/server_status.h"

#include <optional>
#include <string>

namespace kovalt {

// Fetches and reads the document within 5 seconds: the online record when it is an object whose "ok" is
// true, the "offline" record for any other JSON; nothing for an empty URL, a failed request or a body that
// is not JSON, whatever the response's status code.
std::optional<ServerStatus> http_status_probe(const std::string& url);

}  // namespace kovalt
