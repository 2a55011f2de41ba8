/*
 * Reads one NUL-terminated string of a reply and moves the caller's cursor past it.
 */
#include "status/read_nul_string.h"

#include "host/unicode_text.h"

#include <algorithm>

namespace kovalt {

std::string read_nul_string(std::span<const std::uint8_t> bytes, std::size_t& cursor) {
  if (cursor >= bytes.size()) {
    // Past the end, the cursor lands beyond size, so later reads give "".
    cursor = bytes.size() + 1;
    return {};
  }
  const auto rest = bytes.subspan(cursor);
  const auto nul = std::find(rest.begin(), rest.end(), std::uint8_t{0});
  const auto length = static_cast<std::size_t>(nul - rest.begin());
  cursor += length + 1;
  // Text that is not valid UTF-8 is passed through valid_utf8.
  return valid_utf8(std::string_view(reinterpret_cast<const char*>(rest.data()), length));
}

}  // namespace kovalt
