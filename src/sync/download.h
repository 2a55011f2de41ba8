// Downloading one build file into its partial file, resumed with a Range request where a shorter partial
// file exists, and verified by length and SHA-256 before it replaces the target.
#pragma once

#include "sync/build_check.h"
#include "sync/http_client.h"

#include <cstddef>
#include <optional>
#include <string>

namespace kovalt {

// The body is written and hashed in chunks of this size: large enough to keep the writes few, small enough
// that hashing starts soon after the answer does (larger chunks measured slower on the whole).
inline constexpr std::size_t kBodyChunkSize = 64 << 10;

// Nothing when the file is in place (and in the hash cache), else the error that ends the check.
std::optional<ErrorText> download_file(HttpClient& client, const std::string& base_url, const ManifestFile& file,
                                       BuildCheck& check, ModFetch& fetch);

}  // namespace kovalt
