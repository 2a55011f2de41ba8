/*
 * Scans once, counting brackets outside strings, and stops at the first bracket that passes
 * kMaxJsonNesting.
 */
#include "platform/json_nesting.h"

namespace kovalt::platform {

bool json_nesting_within_limit(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        // With the limit at 128, the 129th unclosed bracket fails at once, before the rest is
        // read.
        if (++depth > kMaxJsonNesting) return false;
        break;
      case ']':
      case '}':
        // A stray closer at depth 0 must not wrap the unsigned count.
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return true;
}

}  // namespace kovalt::platform
