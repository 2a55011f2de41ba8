// The nesting limit of every JSON document the launcher reads. Its own documents are a few levels deep; a
// far deeper one (from a hostile server or file) would exhaust the stack of any reader or writer that
// recurses, so it is refused as malformed before it is read.
#pragma once

#include <cstddef>
#include <string_view>

namespace kovalt::platform {

inline constexpr std::size_t kMaxJsonNesting = 128;

// False when some point of the text lies inside more than kMaxJsonNesting arrays and objects. Brackets
// inside strings do not count; the text need not be valid JSON (the reader judges that).
bool json_nesting_within_limit(std::string_view text);

}  // namespace kovalt::platform
