// Lower-casing for the build check's many paths and hashes: the host's Unicode lower-casing, with plain
// ASCII text (nearly every build path) folded directly, which gives the same result far faster.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kovalt {

std::string fold_case(std::string_view text);
// The same into `folded`, whose memory is used again: a check folds one path per file.
void fold_case_into(std::string_view text, std::string& folded);

// Hashing and comparing texts by their folded form without making it, for tables that find a text's
// twins in other letter case.
struct FoldedHash {
  std::size_t operator()(std::string_view text) const;
};
struct FoldedEqual {
  bool operator()(std::string_view a, std::string_view b) const;
};

}  // namespace kovalt
