// Asking the build storage for the manifest with the player's Steam account.
#pragma once

#include "host/command_result.h"
#include "sync/http_client.h"
#include "sync/json_document.h"

#include <cstdint>
#include <string>
#include <variant>

namespace kovalt {

// The storage answered 401 or 403: this account may not have the build.
struct ManifestRefused {};

// The parsed manifest document, the refusal, or "no connection" (each failure is written to the error log).
std::variant<JsonDocument, ManifestRefused, ErrorText> fetch_manifest(HttpClient& client, const std::string& address,
                                                                      std::uint32_t account);

}  // namespace kovalt
