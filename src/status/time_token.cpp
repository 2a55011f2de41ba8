/*
 * Picks the in-game time out of a server's comma-separated keywords.
 */
#include "status/time_token.h"

#include <algorithm>

namespace kovalt {

bool is_time_token_char(char c) { return (c >= '0' && c <= '9') || c == ':'; }

std::string find_time_token(std::string_view keywords) {
  std::string_view found;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = keywords.find(',', start);
    // When no comma remains, npos makes substr take the rest of the text.
    const std::string_view piece = keywords.substr(start, comma == std::string_view::npos ? comma : comma - start);
    // Later qualifying pieces overwrite earlier ones, so "a,9:30,14:05" gives "14:05" and "12345"
    // gives "" because it has no colon.
    if ((piece.size() == 4 || piece.size() == 5) && piece.find(':') != std::string_view::npos &&
        std::all_of(piece.begin(), piece.end(), is_time_token_char))
      found = piece;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return std::string(found);
}

}  // namespace kovalt
