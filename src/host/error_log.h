// error.log: one line per failed network or update step, "<unix seconds> <context>: <error>", control
// characters of both texts but the tab escaped ("\n", "\x1b") so that each call is exactly one line, and each
// text cut to a few kilobytes. Once the log reaches its size limit it rolls over to error.log.1, so the two
// files stay bounded. Best effort: never fails and never reports anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kovalt {

// The longest text, in bytes, that a line keeps of its context and of its error each.
inline constexpr std::size_t kMaxLoggedText = 2048;
// error.log rolls over to error.log.1 once it holds this many bytes.
inline constexpr std::uint64_t kErrorLogRollSize = 1u << 20;

void log_error(std::string_view context, std::string_view error);

}  // namespace kovalt
