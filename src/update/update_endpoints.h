// Where the updater looks for the release document.
#pragma once

#include "context/app_context.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kovalt {

// The configuration's `update` entries that parse as URLs replace the settings' endpoints whenever the
// list has any entries; a plain-HTTP endpoint needs the insecure-transport setting. The endpoints, or
// the error text.
std::variant<std::vector<std::string>, std::string> update_endpoints(const UpdaterSettings& settings,
                                                                     const std::vector<std::string>& configured);

// The endpoint with its placeholders ({{current_version}}, {{target}}, {{arch}}, {{bundle_type}}, also
// percent-encoded) replaced.
std::string expand_endpoint(std::string_view endpoint, std::string_view current_version);

}  // namespace kovalt
