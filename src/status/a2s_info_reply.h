// The game server's answer to the Steam server information query (A2S_INFO).
#pragma once

#include "status/server_status.h"

#include <cstdint>
#include <span>
#include <string>
#include <variant>

namespace kovalt {

// What the UDP query came to: the server's record, or why it failed.
using UdpResult = std::variant<ServerStatus, std::string>;

// Reads an information reply (header and type byte included) into the record, with the ping of the
// exchange that brought it; "short reply" when it ends before the fixed block after its four strings.
UdpResult parse_info_reply(std::span<const std::uint8_t> reply, std::uint32_t ping);

}  // namespace kovalt
