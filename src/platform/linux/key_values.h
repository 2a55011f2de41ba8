// Valve's KeyValues text format, as Steam for Linux writes its registry.vdf: quoted or bare names, each
// followed by a quoted text or by a braced block of further entries.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovalt::platform {

struct KeyValue {
  std::string name;
  std::optional<std::string> text;  // a leaf's value; nothing for a block
  std::vector<KeyValue> children;   // a block's entries, in file order
};

// The top-level entries; nothing when the text is not well formed.
std::optional<std::vector<KeyValue>> parse_key_values(std::string_view text);

}  // namespace kovalt::platform
