// The fetch phase: every file the file check found missing or wrong is put in place, mod by mod, from the
// mod's Workshop copy where it has one and otherwise from the build storage.
#pragma once

#include "sync/build_check.h"
#include "sync/http_client.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kovalt {

// Nothing when every file is in place; else the error of the first attempt that failed (later files are
// not tried). The hash cache is saved after every attempt.
std::optional<ErrorText> fetch_files(BuildCheck& check, HttpClient& client, const std::string& base_url,
                                     const std::vector<std::size_t>& to_fetch);

}  // namespace kovalt
