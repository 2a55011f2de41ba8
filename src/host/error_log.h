// error.log: one line per failed network or update step, "<unix seconds> <context>: <error>", control
// characters of both texts but the tab escaped ("\n", "\x1b") so that each call is exactly one line. Best effort: never
// fails and never reports anything.
#pragma once

#include <string_view>

namespace kovalt {

void log_error(std::string_view context, std::string_view error);

}  // namespace kovalt
