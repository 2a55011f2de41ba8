// Downloading one build file into its partial file, resumed with a Range request where a shorter partial
// file exists, and verified by length and SHA-256 before it replaces the target.
#pragma once

#include "sync/build_check.h"
#include "sync/http_client.h"

#include <optional>
#include <string>

namespace kovalt {

// Nothing when the file is in place (and in the hash cache), else the error that ends the check.
std::optional<ErrorText> download_file(HttpClient& client, const std::string& base_url, const ManifestFile& file,
                                       BuildCheck& check, ModFetch& fetch);

}  // namespace kovalt
