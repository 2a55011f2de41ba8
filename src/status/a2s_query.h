// The Steam server information query (A2S_INFO) over UDP, with the server's challenge handshake.
#pragma once

#include "platform/udp_socket.h"
#include "status/a2s_info_reply.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kovalt {

// Asks the game server at host:port; each answer is awaited at most 1.5 s and the request is sent at most
// three times (the first and once per challenge).
UdpResult query_a2s_info(const std::string& host, std::uint16_t port);

// Connects the socket to the first address that accepts it, in order; else the last failure's text, or
// "could not resolve to any addresses" when there is none.
platform::Result<void> connect_first(platform::UdpSocket& socket, const std::vector<platform::SocketAddress>& addresses);

}  // namespace kovalt
