// Lower-casing for the build check's many paths and hashes: the host's Unicode lower-casing, with plain
// ASCII text (nearly every build path) folded directly, which gives the same result far faster.
#pragma once

#include <string>
#include <string_view>

namespace kovalt {

std::string fold_case(std::string_view text);

}  // namespace kovalt
