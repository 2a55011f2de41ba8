// The NUL-terminated strings of a server's information reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kovalt {

// Reads from the cursor up to the first NUL (or the end of the bytes) and moves the cursor past that NUL,
// to length + 1 when there was none. A cursor at or past the end gives "" and is set to length + 1.
std::string read_nul_string(std::span<const std::uint8_t> bytes, std::size_t& cursor);

}  // namespace kovalt
