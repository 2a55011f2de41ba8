// The in-game time that the server advertises among its keywords, such as "14:05".
#pragma once

#include <string>
#include <string_view>

namespace kovalt {

bool is_time_token_char(char c);

// The last comma-separated piece of 4 or 5 bytes made only of digits and colons with at least one colon;
// empty when no piece qualifies.
std::string find_time_token(std::string_view keywords);

}  // namespace kovalt
